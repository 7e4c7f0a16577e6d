// ferrow-explain: the command line, the files and the streams: one
// instance explained in full, or many at once, a line each, on every core.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <iostream>
#include <istream>
#include <mutex>
#include <optional>
#include <ostream>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "escape.h"
#include "excerpt.h"
#include "explain.h"
#include "explain_run.h"
#include "file_view.h"
#include "input.h"
#include "look_back.h"
#include "quote.h"
#include "render.h"
#include "repair.h"
#include "sarif.h"
#include "scene.h"

#ifndef FERROW_VERSION
#define FERROW_VERSION "unknown"
#endif

namespace ferrow::explain {

namespace {

// Problems at most that --all reports, unless --limit says otherwise.
constexpr std::size_t default_limit = 100;

// What the command line asks for.
struct settings {
    bool json = false, brief = false, help = false, version = false;
    bool sarif = false;              // one SARIF log of every instance
    bool fail_on_no = false;         // a No exits with exit_no
    bool all = false;                // every problem, by the greedy repair
    std::size_t limit = 0;           // problems at most, with --all; 0 for the default
    std::string repaired;            // where to write the repaired instance
    std::string svg;                 // the picture's file, "-" for standard output
    std::string html;                // the page's file
    unsigned jobs = 0;               // files checked at a time; 0 for every core
    std::vector<std::string> files;  // none for standard input
    halves_options halves;           // one instance in a regular file, read in two halves
};

// One option: its long name, a short one or none, the name of its value or
// none, what --help says of it, and how it changes the settings (a message
// when its value will not do).
struct option {
    const char* name;
    const char* alias;
    const char* value;
    const char* help;
    std::optional<std::string> (*set)(settings&, const std::string& value);
};

// A whole number from 1 to `most` written plainly (digits alone: no sign,
// no space, which strtoull would skip), or none.
std::optional<unsigned long long> count_in(const std::string& v, unsigned long long most) {
    if (v.empty() || v[0] < '0' || v[0] > '9')
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const unsigned long long n = std::strtoull(v.c_str(), &end, 10);
    if (*end != '\0' || errno != 0 || n == 0 || n > most)
        return std::nullopt;
    return n;
}

// Keeps the file an option names in `into`; an empty name will not do
// (`need` says so).
std::optional<std::string> keep_file(std::string& into, const std::string& v, const char* need) {
    if (v.empty())
        return need;
    into = v;
    return std::nullopt;
}

const option options[] = {
    {"--json", nullptr, nullptr, "write JSON: one document, or one line a FILE (JSON Lines)",
     [](settings& s, const std::string&) -> std::optional<std::string> { s.json = true; return {}; }},
    {"--sarif", nullptr, nullptr, "write one SARIF 2.1.0 log of every FILE, for code-scanning services",
     [](settings& s, const std::string&) -> std::optional<std::string> { s.sarif = true; return {}; }},
    {"--svg", nullptr, "PICTURE", "also draw the witness and the cells around it into PICTURE\n"
                                  "                  (-: to standard output, in place of the text)",
     [](settings& s, const std::string& v) { return keep_file(s.svg, v, "--svg needs a PICTURE"); }},
    {"--html", nullptr, "PAGE", "also write into PAGE a page that draws the whole instance",
     [](settings& s, const std::string& v) { return keep_file(s.html, v, "--html needs a PAGE"); }},
    {"--fail-on-no", nullptr, nullptr, "exit with 3 when an instance gets No",
     [](settings& s, const std::string&) -> std::optional<std::string> { s.fail_on_no = true; return {}; }},
    {"--brief", nullptr, nullptr, "one line a FILE, even for one FILE",
     [](settings& s, const std::string&) -> std::optional<std::string> { s.brief = true; return {}; }},
    {"--jobs", "-j", "N", "check N files at a time (default: one per core)",
     [](settings& s, const std::string& v) -> std::optional<std::string> {
         const auto n = count_in(v, 4096);
         if (!n)
             return "--jobs needs a number from 1 to 4096, not '" + text_escaped(v) + "'";
         s.jobs = static_cast<unsigned>(*n);
         return {};
     }},
    {"--all", nullptr, nullptr, "every problem, not only the first: take out one record per\n"
                                "                  problem (its culprit) and check again, until the rest passes",
     [](settings& s, const std::string&) -> std::optional<std::string> { s.all = true; return {}; }},
    {"--limit", nullptr, "N", "with --all, stop after N problems (default 100)",
     [](settings& s, const std::string& v) -> std::optional<std::string> {
         const auto n = count_in(v, 2147483647);
         if (!n)
             return "--limit needs a number from 1 to 2147483647, not '" + text_escaped(v) + "'";
         s.limit = static_cast<std::size_t>(*n);
         return {};
     }},
    {"--repaired", nullptr, "FILE", "with --all, write the instance without the culprits to FILE",
     [](settings& s, const std::string& v) { return keep_file(s.repaired, v, "--repaired needs a FILE"); }},
    {"--help", "-h", nullptr, "show this and exit",
     [](settings& s, const std::string&) -> std::optional<std::string> { s.help = true; return {}; }},
    {"--version", nullptr, nullptr, "show the version and exit",
     [](settings& s, const std::string&) -> std::optional<std::string> { s.version = true; return {}; }},
};

const char* const usage =
    "usage: ferrow-explain [--json] [--svg PICTURE] [--html PAGE] [FILE]\n"
    "       ferrow-explain [--json] [--brief] [-j N] FILE...\n"
    "       ferrow-explain --all [--limit N] [--repaired FILE] [--json] [--html PAGE] [FILE]\n"
    "       ferrow-explain --sarif [--all [--limit N] [--repaired FILE]] [FILE]...";

// Ends every message about a wrong command line, which stays one line.
const char* const see_help = " (ferrow-explain --help tells more)";

std::string help_text() {
    std::string text = std::string(usage) +
                       "\n"
                       "Tells why ferrow says Yes or No about the instance in FILE, or on standard\n"
                       "input when FILE is absent or -: first the line ferrow writes, then the rule\n"
                       "that decided, with the cell, the records and a witness that anyone can check.\n"
                       "With two or more FILEs (or --brief), one line a FILE, in the order given.\n"
                       "\n";
    for (const option& o : options) {
        std::string head = std::string("  ") + (o.alias ? std::string(o.alias) + ", " : "") + o.name;
        if (o.value)
            head += std::string(" ") + o.value;
        head.resize(std::max<std::size_t>(head.size() + 2, 18), ' ');
        text += head + o.help + "\n";
    }
    return text +
           "\n"
           "Exit status: 0 every verdict was explained, 1 an input breaks the format,\n"
           "2 memory ran out or a file could not be read or written, 3 an instance got\n"
           "No under --fail-on-no, 64 the command line is wrong; for many FILEs, the\n"
           "gravest of theirs: 2, then 1, then 3, then 0.\n";
}

int fail(std::ostream& err, int status, const std::string& message) {
    err << "ferrow-explain: " << message << '\n';
    err.flush();
    return status;
}

// The option whose long name is `name`, or whose short name is `name`;
// none when there is none.
const option* option_named(std::string_view name) {
    for (const option& o : options)
        if (name == o.name || (o.alias && name == o.alias))
            return &o;
    return nullptr;
}

// The edit distance between a and b (insertions, deletions and changes of
// one byte), by the table of Levenshtein's distances row by row: time
// O(|a| |b|), memory O(|b|).
std::size_t distance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The long option an unknown one likely meant: the one it begins, when it
// begins exactly one ("--rep" for --repaired), else the one nearest by edit
// distance, when that is at most 2 (a third of the name's length, when
// longer) and no other is as near ("--jsn" for --json); none otherwise. An abbreviation is never taken for the option
// itself, so that an option added later cannot change what a command does.
const option* meant(std::string_view name) {
    const option* begun = nullptr;
    std::size_t begins = 0;
    for (const option& o : options)
        if (name.size() > 2 && std::string_view(o.name).starts_with(name)) {
            begun = &o;
            ++begins;
        }
    if (begins == 1)
        return begun;
    const option* nearest = nullptr;
    std::size_t best = std::max<std::size_t>(2, name.size() / 3) + 1;
    bool tie = false;
    for (const option& o : options) {
        const std::size_t d = distance(name, o.name);
        if (d < best) {
            nearest = &o;
            best = d;
            tie = false;
        } else if (d == best) {
            tie = true;
        }
    }
    return tie ? nullptr : nearest;
}

// "unknown option '--jsn'; did you mean --json?"
std::string unknown(std::string_view name) {
    std::string text = "unknown option '" + text_escaped(name) + "'";
    if (name.starts_with("--"))
        if (const option* o = meant(name))
            text += std::string("; did you mean ") + o->name + "?";
    return text;
}

// Reads the command line into s; a message when it cannot be followed.
// Options are GNU's: "--name value" or "--name=value" for a long option that
// takes a value, "-j N" or "-jN" for a short one.
std::optional<std::string> parse(int argc, char** argv, settings& s) {
    bool options_end = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (options_end || arg == "-" || arg.empty() || arg[0] != '-') {
            s.files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            options_end = true;
            continue;
        }
        const bool long_form = arg.starts_with("--");
        const std::size_t equals = long_form ? arg.find('=') : std::string::npos;
        // A short option is two bytes; what follows is its value.
        const std::string name = long_form ? arg.substr(0, equals) : arg.substr(0, 2);
        const option* o = option_named(name);
        if (o == nullptr)
            return unknown(name);
        std::string value;
        const bool glued = long_form ? equals != std::string::npos : arg.size() > 2;
        if (!o->value && glued)
            return long_form ? "option '" + std::string(o->name) + "' doesn't allow an argument"
                             : unknown(arg);
        if (o->value) {
            if (glued)
                value = long_form ? arg.substr(equals + 1) : arg.substr(2);
            else if (i + 1 < argc)
                value = argv[++i];
            else
                return std::string(o->name) + " needs " + (std::strcmp(o->value, "N") == 0 ? "a number" : "a ") +
                       (std::strcmp(o->value, "N") == 0 ? "" : o->value);
        }
        if (auto wrong = o->set(s, value))
            return wrong;
    }
    return std::nullopt;
}

// The file behind a path or an open descriptor, to tell whether writing a
// file would overwrite an input.
struct identity {
    dev_t dev;
    ino_t ino;
    bool operator==(const identity&) const = default;
};

std::optional<identity> identity_of(const std::string& path) {
    struct stat st{};
    if (stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return identity{st.st_dev, st.st_ino};
}

std::optional<identity> identity_of(int fd) {
    struct stat st{};
    if (!stat_of(fd, st) || !S_ISREG(st.st_mode))
        return std::nullopt;
    return identity{st.st_dev, st.st_ino};
}

bool is_stdin(const std::string& file) { return file == "-"; }

// The status of an instance that got a verdict: exit_no for a No when the
// command line asks for it.
int verdict_status(const settings& s, bool yes) { return s.fail_on_no && !yes ? exit_no : exit_verdict; }

std::string shown_name(const std::string& file) { return is_stdin(file) ? "<stdin>" : file; }

// The one FILE of a run over one instance: "-" for standard input.
std::string file_of(const settings& s) { return s.files.empty() ? "-" : s.files[0]; }

// The descriptor `in` reads, when it is the process's standard input; -1
// for any other stream (as in the tests).
int fd_of(const std::istream& in) { return &in == &std::cin ? STDIN_FILENO : -1; }

// Whether writing `target`, which is written after the instance is read,
// would overwrite the input `file` it is made from.
bool overwrites(const std::string& target, const std::string& file) {
    const std::optional<identity> written = identity_of(target);
    const std::optional<identity> input = is_stdin(file) ? identity_of(STDIN_FILENO) : identity_of(file);
    return target == file || (written && input && *written == *input);
}

// What the command line asks that cannot be done, or none: options that go
// with another, or together with another, and files that would overwrite
// the input.
std::optional<std::string> conflict(const settings& s, bool many) {
    if (!s.all && (s.limit != 0 || !s.repaired.empty()))
        return "--limit and --repaired go with --all";
    if (s.all && (many || !s.svg.empty()))
        return "--all repairs one instance: give one FILE, without --svg or --brief";
    if (many && (!s.svg.empty() || !s.html.empty()))
        return "--svg and --html draw one instance: give one FILE";
    if (s.sarif && (s.json || !s.svg.empty() || !s.html.empty()))
        return "--sarif writes one log: without --json, --svg or --html";
    if (s.repaired == "-" && s.sarif)
        return "--repaired - and --sarif would both write to standard output";
    if (s.svg == "-" && s.json)
        return "--svg - and --json would both write to standard output";
    if (s.repaired == "-" && s.json)
        return "--repaired - and --json would both write to standard output";
    // "-" is standard output for the picture and the repaired instance; the
    // page is a file.
    for (const auto& [name, target, out] : {std::tuple<const char*, std::string, bool>{"--repaired", s.repaired, true},
                                            {"--svg", s.svg, true},
                                            {"--html", s.html, false}}) {
        if (target.empty() || (out && target == "-"))
            continue;
        if (overwrites(target, file_of(s)))
            return std::string(name) + " " + text_escaped(target) + " would overwrite the input " +
                   text_escaped(shown_name(file_of(s)));
    }
    return std::nullopt;
}

// The one warning about a terminal: the instance of one run is read from
// standard input, and that is where a person types it.
void warn_at_terminal(const std::string& file, const std::istream& in, std::ostream& err) {
    if (!is_stdin(file) || fd_of(in) < 0 || !isatty(fd_of(in)))
        return;
    err << "ferrow-explain: reading the instance from the terminal; end it with Ctrl-D" << see_help << '\n';
    err.flush();
}

// The one way a run ends once its output is written: the output flushed and
// checked, a failed write reported with status 2, else `status`.
int finish(std::ostream& out, std::ostream& err, int status) {
    out.flush();
    if (!out) {
        const int why = errno;
        return fail(err, exit_system,
                    std::string("write error: ") + (why != 0 ? std::strerror(why) : "output stream failed"));
    }
    return status;
}

// The one way an instance's run fails once its input is known: under
// --json the error document goes to standard output first, so that a
// script reading it meets every failure there, as it meets the verdicts.
// The document carries the message without the file's name, which has a
// key of its own; standard error names it when `named`.
// Under --json or --sarif, the error as a document on standard output,
// before the message on standard error.
void write_error_document(const settings& s, const std::string& file, const outcome& o, std::ostream& out,
                          std::span<const slip> slips = {}) {
    if (s.json)
        write_json_error(out, file, o, slips);
    if (s.sarif) {
        sarif_part part;
        sarif_error(part, file_of(s), o, slips);
        write_sarif(out, part, FERROW_VERSION);
    }
    out.flush();
}

int fail_instance(const settings& s, const std::string& file, std::ostream& out, std::ostream& err,
                  const outcome& o, bool named) {
    write_error_document(s, file, o, out);
    return fail(err, o.status, named ? text_escaped(file) + ": " + o.message : o.message);
}

// The one way an instance's run ends on input that breaks the format: the
// error in the form of a compiler's (see write_error) on standard error,
// after the error document under --json or --sarif.
int fail_format(const settings& s, const explanation& e, std::ostream& out, std::ostream& err) {
    write_error_document(s, e.file, e.result, out, e.slips);
    write_error(err, e);
    err.flush();
    return e.result.status;
}

// Reads the input again about a format error: the line of its place, and
// the slips found looking back. Where the input cannot be read again, or
// changed since, the error is told without them.
void read_error_again(input_source& src, explanation& e) {
    if (!e.result.error || !src.again_possible())
        return;
    const int fd = src.again();
    if (fd < 0 || !src.unchanged())
        return;
    if (const std::optional<std::int64_t> begin = line_begin(fd, src.start(), e.result.error->line))
        e.headline_line =
            excerpt_at(fd, src.start(), *begin, {e.result.error->line, e.result.error->column});
    look_back(fd, src.start(), e);
}

// Which records a form quotes as written: none, those the text shows, or
// every one the JSON names.
enum class quoting { none, shown, all };

std::vector<std::size_t> to_quote(const explanation& e, quoting q) {
    return q == quoting::all ? records_to_quote(e) : q == quoting::shown ? records_shown(e) : std::vector<std::size_t>{};
}

// Finds the places (with `later`) and the texts of the records the form
// shows, reading the input again. The records placed are those quoted and
// the deciding record. (The picture and the page name every record they
// draw, so with them every record keeps its place as read.) An input that
// cannot be read again for the places, or was written to since it was read
// (another size or time of change), or a record that does not read again
// as it was checked, makes the run fail, rather than show a place or a
// text that are not the record's.
void read_again(input_source& src, explanation& e, bool later, quoting q) {
    if (e.result.status != exit_verdict || (!later && q == quoting::none))
        return;
    const int fd = src.again();
    if (fd < 0) {
        if (later)
            e.result = {exit_system, false, src.why_not()};
        return;
    }
    if (!src.unchanged()) {
        e.result = {exit_system, false, "changed while it was read"};
        return;
    }
    const std::vector<std::size_t> quoted = to_quote(e, q);
    std::optional<std::string> wrong;
    bool quote = q != quoting::none;
    if (later) {
        // The records quoted are placed, and quoted in the same pass when
        // they are all that is placed.
        const std::optional<std::size_t> r = deciding_record(e.why);
        if (!r || std::binary_search(quoted.begin(), quoted.end(), *r)) {
            wrong = place_records(fd, src.start(), e, quoted, quote);
            quote = false;
        } else {
            std::vector<std::size_t> placed = quoted;
            placed.insert(std::upper_bound(placed.begin(), placed.end(), *r), *r);
            wrong = place_records(fd, src.start(), e, placed);
        }
    }
    if (!wrong && quote)
        wrong = quote_records(fd, src.start(), e, quoted);
    if (wrong) {
        e.result = {exit_system, false, *wrong};
        return;
    }
    if (q == quoting::none)
        return;
    read_characters(fd, src.start(), e);
    // Every form tells the slips found looking back, and drops the notes
    // they explain; the text quotes the headline's line too.
    look_back(fd, src.start(), e);
    if (q == quoting::shown)
        if (const std::optional<std::size_t> r = deciding_record(e.why))
            e.headline_line = record_line(fd, src.start(), e, *r);
}

// Explains the instance in `file`, read from src, and quotes the records
// it names as written. Where the input can be read again, the records'
// lines and columns are found afterwards for the records shown alone,
// unless a picture names them all: the SVG keeps them as read, the page
// (`page_again`) reads the input again for them, but not a copy of
// standard input. A balance witness gets its walk only for the JSON
// document (`walk`), the one form that writes it. With `halves`, a regular
// file whose records keep no places as read is read in two halves at once,
// as ferrow reads it (one instance alone: many files keep every core busy
// already). A file that cannot be opened comes back as a failed outcome.
explanation explain_file(input_source& src, const std::string& file, bool picture, quoting q, bool page_again,
                         bool walk, const halves_options* halves = nullptr) {
    explanation e;
    if (src.stream() == nullptr) {
        e.result = src.failure();
    } else {
        const bool later = src.again_possible() && (!picture || (page_again && !src.copied()));
        const file_halves two = later && halves != nullptr ? file_halves{src.file(), *halves} : file_halves{};
        e = explain(*src.stream(), picture, later, walk, two);
        read_again(src, e, later, q);
        if (e.result.status == exit_input)
            read_error_again(src, e);
    }
    e.file = shown_name(file);
    return e;
}

// A picture that could not be written: the failure, and whether its
// message names the input.
struct picture_failure {
    outcome result;
    bool named;
};

// Draws the scene into the files of --svg and --html. The page reads the
// input again for its records' places, which hold only if the file did
// not change until it was written.
std::optional<picture_failure> write_pictures(const settings& s, const scene& drawn, const input_source& src) {
    using writer = bool (*)(std::ostream&, const scene&);
    const writer svg = [](std::ostream& o, const scene& d) {
        write_svg(o, d);
        return true;
    };
    for (const auto& [name, write] : {std::pair<std::string, writer>{s.svg, svg},
                                      std::pair<std::string, writer>{s.html, write_html}}) {
        if (name.empty())
            continue;
        std::ofstream picture(name, std::ios::binary);
        const bool placed = !picture || (write(picture, drawn) && (drawn.input < 0 || src.unchanged()));
        picture.close();
        if (!picture)
            return picture_failure{
                {exit_system, false, text_escaped(name) + ": " + std::strerror(errno != 0 ? errno : EIO)}, false};
        if (!placed)
            return picture_failure{{exit_system, false, "changed while it was read"}, !is_stdin(file_of(s))};
    }
    return std::nullopt;
}

// One instance, in full: the verdict line and the text, or the JSON
// document, or the picture alone to standard output.
int explain_one(const settings& s, std::istream& in, std::ostream& out, std::ostream& err) {
    const std::string file = file_of(s);
    const quoting q = s.json || s.sarif ? quoting::all : s.svg == "-" ? quoting::none : quoting::shown;
    input_source src(file, in, fd_of(in), q != quoting::none);
    // A page alone finds the lines and columns of the records it draws by
    // reading the input again, rather than have every record keep its own.
    const bool page_alone = !s.html.empty() && s.svg.empty();
    const bool picture = !s.svg.empty() || !s.html.empty();
    const explanation e = explain_file(src, file, picture, q, page_alone, s.json, &s.halves);
    if (e.result.status == exit_input)
        return fail_format(s, e, out, err);
    if (e.result.status != exit_verdict)
        return fail_instance(s, e.file, out, err, e.result, !is_stdin(file));
    errno = 0;
    if (picture) {
        scene drawn = make_scene(e, e.file);
        if (page_alone && src.again_possible() && !src.copied()) {
            drawn.input = src.again();
            drawn.input_start = src.start();
        }
        if (s.svg == "-") {
            write_svg(out, drawn);
            return finish(out, err, verdict_status(s, e.result.verdict));
        }
        if (const std::optional<picture_failure> wrong = write_pictures(s, drawn, src))
            return fail_instance(s, e.file, out, err, wrong->result, wrong->named);
    }
    const int status = verdict_status(s, e.result.verdict);
    if (s.sarif) {
        sarif_part part;
        sarif_verdict(part, file, e);
        write_sarif(out, part, FERROW_VERSION);
    } else if (s.json) {
        write_json(out, e, status);
    } else
        write_text(out, e);
    return finish(out, err, status);
}

// The instance read for the repair: up to the rule-1 culprit past the
// limit, as ferrow reads up to its clash, or whole when the repaired
// instance must copy every record.
whole_instance read_for_repair(const settings& s, input_source& src, std::size_t limit) {
    if (src.stream() == nullptr) {
        whole_instance w;
        w.result = src.failure();
        return w;
    }
    const std::optional<std::size_t> stop_past = s.repaired.empty() ? std::optional(limit) : std::nullopt;
    return read_whole(*src.stream(), src.again_possible(), stop_past);
}

// Writes the repaired instance into `path` ("-": to `out`), copying the
// records left from the input read again (fd); why it could not, or none.
std::optional<std::string> write_repaired_file(const std::string& path, std::ostream& out, int fd,
                                               std::int64_t start, const whole_instance& w, const repair& r) {
    const char* const lost = "the input cannot be read again to copy its records";
    if (fd < 0)
        return lost;
    errno = 0;
    if (path == "-")
        return write_repaired(out, fd, start, w, r) ? std::nullopt : std::optional<std::string>(lost);
    std::ofstream fixed(path, std::ios::binary);
    if (!fixed)
        return std::strerror(errno != 0 ? errno : EIO);
    if (!write_repaired(fixed, fd, start, w, r))
        return lost;
    fixed.close();
    if (!fixed)
        return std::strerror(errno != 0 ? errno : EIO);
    return std::nullopt;
}

// Places and quotes the records --all shows, from the input read again
// (fd, -1 when it cannot be): those the JSON names, or the culprits the
// text places, when the records were kept without their places. A record
// that does not read again as it was checked fails the run rather than
// show a place or a text that are not its own: the message comes back.
std::optional<std::string> place_problems(int fd, std::int64_t start, explanation& e, const repair& r, bool json) {
    const bool later = !e.records.placed_all();
    if (fd >= 0 && json) {
        const std::vector<std::size_t> which = records_to_quote(r, e.records.size());
        return later ? place_records(fd, start, e, which, true) : quote_records(fd, start, e, which);
    }
    if (fd >= 0 && later)
        return place_records(fd, start, e, culprits_of(r));
    return std::nullopt;
}

// Every problem of one instance, by the greedy repair, and the repaired
// instance when asked for; the records to quote or to copy are read again.
// Why --repaired wrote nothing: the limit came before the instance passed.
std::string unrepaired(std::size_t limit) {
    return "--repaired: nothing written: the limit of " + std::to_string(limit) +
           " problems is reached before the instance passes (a larger --limit repairs further)";
}

int explain_all(const settings& s, std::istream& in, std::ostream& out, std::ostream& err) {
    const std::string file = file_of(s);
    const std::size_t limit = s.limit != 0 ? s.limit : default_limit;
    input_source src(file, in, fd_of(in), true);
    explanation e;
    e.file = shown_name(file);
    whole_instance w = read_for_repair(s, src, limit);
    if (w.result.status == exit_input) {
        e.records = std::move(w.records);
        e.result = std::move(w.result);
        read_error_again(src, e);
        return fail_format(s, e, out, err);
    }
    if (w.result.status != exit_verdict)
        return fail_instance(s, e.file, out, err, w.result, !is_stdin(file));
    // A balance witness gets its walk only for the JSON document, the one
    // form that writes it.
    repair r = repair_all(w.records, limit, s.json);
    // A repaired instance is written only when it passes. Repairing on past
    // the limit could cost a pass over a whole part for each of the
    // input's problems, and keep every witness: the limit bounds both.
    if (!s.repaired.empty() && !r.passes)
        return fail(err, exit_usage, unrepaired(limit));
    const int fd = src.again();
    if (!s.repaired.empty()) {
        errno = 0;
        if (const std::optional<std::string> why = write_repaired_file(s.repaired, out, fd, src.start(), w, r))
            return fail_instance(s, e.file, out, err,
                                 {exit_system, false, (s.repaired == "-" ? "standard output" : text_escaped(s.repaired)) + ": " + *why}, false);
        // On standard output, the repaired instance stands in place of the text.
        if (s.repaired == "-")
            return finish(out, err, verdict_status(s, r.problems.empty()));
    }
    e.rows = w.head.n;
    e.cols = w.head.m;
    e.records = std::move(w.records);
    e.result = {exit_verdict, r.problems.empty(), {}};
    errno = 0;
    if (const std::optional<std::string> wrong = place_problems(fd, src.start(), e, r, s.json || s.sarif))
        return fail_instance(s, e.file, out, err, {exit_system, false, *wrong}, !is_stdin(file));
    if (!s.html.empty()) {
        // The page draws every record read, and reads their places again
        // where they were kept without them.
        scene drawn = make_all_scene(e, r, limit, e.file);
        if (!e.records.placed_all() && fd >= 0) {
            drawn.input = fd;
            drawn.input_start = src.start();
        }
        if (const std::optional<picture_failure> wrong = write_pictures(s, drawn, src))
            return fail_instance(s, e.file, out, err, wrong->result, wrong->named);
    }
    const int status = verdict_status(s, r.problems.empty());
    if (s.sarif) {
        sarif_part part;
        sarif_every(part, file, e, r);
        write_sarif(out, part, FERROW_VERSION);
    } else if (s.json)
        write_all_json(out, e, r, limit, status);
    else
        write_all_text(out, e, r, limit);
    return finish(out, err, status);
}

// The status of one instance among many.
int status_of(const settings& s, const explanation& e) {
    return e.result.status == exit_verdict ? verdict_status(s, e.result.verdict) : e.result.status;
}

// One line about one instance: its JSON document, its brief verdict, or
// its error.
std::string line_of(const settings& s, const explanation& e) {
    std::ostringstream line;
    if (s.json) {
        if (e.result.status == exit_verdict)
            write_json(line, e, status_of(s, e));
        else
            write_json_error(line, e.file, e.result, e.slips);
    } else if (e.result.status == exit_verdict) {
        write_brief(line, e);
    } else {
        write_brief_error(line, e);
    }
    return line.str();
}

// The order in which to check the files: the largest first, since a large
// one taken last would keep one core at work alone while the others wait.
// (Files that cannot be sized, such as standard input or pipes, count as
// empty.)
std::vector<std::size_t> largest_first(const std::vector<std::string>& files) {
    std::vector<std::pair<off_t, std::size_t>> sized(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        struct stat st {};
        const bool known = !is_stdin(files[i]) && stat(files[i].c_str(), &st) == 0 && S_ISREG(st.st_mode);
        sized[i] = {known ? st.st_size : 0, i};
    }
    std::stable_sort(sized.begin(), sized.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::size_t> order;
    order.reserve(files.size());
    for (const auto& [size, i] : sized)
        order.push_back(i);
    return order;
}

// What one file among many comes to: its line and its status.
struct file_result {
    std::string line;
    int status = exit_verdict;
    sarif_part sarif;  // under --sarif, in place of the line
};

// Works out the result of each of `count` files by `check`, on `jobs`
// threads, each taking the next file of `order`, and hands each result to
// `write` in the order given, as soon as all before it are.
template <class Check, class Write>
void each_in_order(std::size_t count, unsigned jobs, const std::vector<std::size_t>& order, Check check, Write write) {
    std::vector<std::optional<file_result>> results(count);
    std::mutex lock;
    std::condition_variable ready;
    std::size_t next = 0;
    const auto work = [&] {
        for (;;) {
            std::size_t i;
            {
                const std::lock_guard hold(lock);
                if (next == count)
                    return;
                i = order[next++];
            }
            file_result r = check(i);
            const std::lock_guard hold(lock);
            results[i] = std::move(r);
            ready.notify_all();
        }
    };
    std::vector<std::thread> workers;
    for (unsigned j = 0; j < jobs; ++j)
        workers.emplace_back(work);
    // This thread writes the results, in order.
    for (std::size_t i = 0; i < count; ++i) {
        std::unique_lock hold(lock);
        ready.wait(hold, [&] { return results[i].has_value(); });
        const file_result r = std::move(*results[i]);
        hold.unlock();
        write(r);
    }
    for (std::thread& t : workers)
        t.join();
}

// Many instances, a line each in the order given, checked `jobs` at a time,
// the largest file left first. Returns the gravest status of the files.
int explain_many(const settings& s, std::istream& in, std::ostream& out, std::ostream& err) {
    const std::size_t count = s.files.size();
    const unsigned jobs = s.jobs != 0 ? s.jobs : std::max(1u, std::thread::hardware_concurrency());
    const quoting q = s.json || s.sarif ? quoting::all : quoting::none;
    int status = exit_verdict;
    sarif_part log;
    errno = 0;
    each_in_order(
        count, static_cast<unsigned>(std::min<std::size_t>(jobs, count)), largest_first(s.files),
        [&](std::size_t i) {
            // Standard input that is no regular file is copied as it is read,
            // as for one file, so that a format error in it is read again
            // for the slip behind it: one copy, linear in its size.
            input_source src(s.files[i], in, fd_of(in), q != quoting::none || is_stdin(s.files[i]));
            const explanation e = explain_file(src, s.files[i], false, q, false, s.json);
            if (!s.sarif)
                return file_result{line_of(s, e), status_of(s, e), {}};
            file_result r{{}, status_of(s, e), {}};
            if (e.result.status == exit_verdict)
                sarif_verdict(r.sarif, s.files[i], e);
            else
                sarif_error(r.sarif, s.files[i], e.result, e.slips);
            return r;
        },
        [&](const file_result& r) {
            status = graver(status, r.status);
            out << r.line;
            sarif_join(log, r.sarif);
        });
    if (s.sarif)
        write_sarif(out, log, FERROW_VERSION);
    return finish(out, err, status);
}

}  // namespace

int graver(int a, int b) {
    // Ranks from the least grave: a Yes, a No, a format error, a system error.
    const auto rank = [](int status) { return status == exit_no ? 1 : status == exit_verdict ? 0 : status + 1; };
    return rank(a) >= rank(b) ? a : b;
}

int run(int argc, char** argv, std::istream& in, std::ostream& out, std::ostream& err) {
    return run(argc, argv, in, out, err, halves_options{});
}

int run(int argc, char** argv, std::istream& in, std::ostream& out, std::ostream& err, const halves_options& halves) {
    settings s;
    s.halves = halves;
    if (auto wrong = parse(argc, argv, s))
        return fail(err, exit_usage, *wrong + see_help);
    if (s.help || s.version) {
        errno = 0;
        out << (s.help ? help_text() : "ferrow-explain " FERROW_VERSION "\n");
        return finish(out, err, exit_verdict);
    }
    // With no FILE, standard input is the one file, in the brief form too.
    if (s.files.empty())
        s.files.push_back("-");
    const bool many = s.brief || s.files.size() > 1;
    if (auto wrong = conflict(s, many))
        return fail(err, exit_usage, *wrong + see_help);
    if (!many)
        warn_at_terminal(file_of(s), in, err);
    return s.all ? explain_all(s, in, out, err) : many ? explain_many(s, in, out, err) : explain_one(s, in, out, err);
}

}  // namespace ferrow::explain
