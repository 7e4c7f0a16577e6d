// ferrow-explain: the command line, the files and the streams: one
// instance explained in full, or many at once, a line each, on every core.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <istream>
#include <mutex>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "explain.h"
#include "explain_run.h"
#include "quote.h"
#include "render.h"
#include "repair.h"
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
    bool all = false;                // every problem, by the greedy repair
    std::size_t limit = 0;           // problems at most, with --all; 0 for the default
    std::string repaired;            // where to write the repaired instance
    std::string svg;                 // the picture's file, "-" for standard output
    std::string html;                // the page's file
    unsigned jobs = 0;               // files checked at a time; 0 for every core
    std::vector<std::string> files;  // none for standard input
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

// A whole number from 1 to `most` written plainly (no sign, no space), or
// none.
std::optional<unsigned long long> count_in(const std::string& v, unsigned long long most) {
    if (v.empty() || v[0] == '-' || v[0] == '+')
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
    {"--svg", nullptr, "PICTURE", "also draw the witness and the cells around it into PICTURE\n"
                                  "                  (-: to standard output, in place of the text)",
     [](settings& s, const std::string& v) { return keep_file(s.svg, v, "--svg needs a PICTURE"); }},
    {"--html", nullptr, "PAGE", "also write into PAGE a page that draws the whole instance",
     [](settings& s, const std::string& v) { return keep_file(s.html, v, "--html needs a PAGE"); }},
    {"--brief", nullptr, nullptr, "one line a FILE, even for one FILE",
     [](settings& s, const std::string&) -> std::optional<std::string> { s.brief = true; return {}; }},
    {"--jobs", "-j", "N", "check N files at a time (default: one per core)",
     [](settings& s, const std::string& v) -> std::optional<std::string> {
         const auto n = count_in(v, 4096);
         if (!n)
             return "--jobs needs a number from 1 to 4096, not '" + v + "'";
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
             return "--limit needs a number from 1 to 2147483647, not '" + v + "'";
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
    "       ferrow-explain --all [--limit N] [--repaired FILE] [--json] [FILE]";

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
           "2 memory ran out or a file could not be read or written, 64 the command\n"
           "line is wrong; for many FILEs, the highest of theirs.\n";
}

int fail(std::ostream& err, int status, const std::string& message) {
    err << "ferrow-explain: " << message << '\n';
    err.flush();
    return status;
}

// The option called `arg` (or `arg` up to an "="), or none.
const option* option_named(const std::string& arg) {
    for (const option& o : options) {
        const std::string name = o.name;
        if (arg == name || (o.alias && arg == o.alias) || (o.value && arg.rfind(name + "=", 0) == 0) ||
            (o.value && o.alias && arg.size() > 2 && arg.rfind(o.alias, 0) == 0))
            return &o;
    }
    return nullptr;
}

// Reads the command line into s; a message when it cannot be followed.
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
        const option* o = option_named(arg);
        if (o == nullptr)
            return "unknown option " + arg;
        std::string value;
        if (o->value) {
            const std::string name = o->name;
            if (arg.rfind(name + "=", 0) == 0)
                value = arg.substr(name.size() + 1);
            else if (o->alias && arg != o->alias && arg != name)
                value = arg.substr(std::strlen(o->alias));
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

// The file behind a path or an open descriptor, to tell whether writing the
// picture would overwrite an input.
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
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return identity{st.st_dev, st.st_ino};
}

bool is_stdin(const std::string& file) { return file == "-"; }

std::string shown_name(const std::string& file) { return is_stdin(file) ? "<stdin>" : file; }

// Explains the instance in `file` (standard input for "-") and quotes the
// records it names as written: read again from a file, or from the copy
// kept of standard input when that cannot be read twice. A file that
// cannot be opened comes back as a failed outcome.
enum class quoting { none, shown, all };

// The records to quote, as the form that writes them needs.
std::vector<std::size_t> to_quote(const explanation& e, quoting q) {
    return q == quoting::all ? records_to_quote(e) : q == quoting::shown ? records_shown(e) : std::vector<std::size_t>{};
}

// Whether fd is still the file `before` describes, of the same size and
// time of change: anything but a regular file counts as unchanged, as
// only a regular file is read again in place.
bool unchanged(int fd, const struct stat& before) {
    struct stat now {};
    return !S_ISREG(before.st_mode) ||
           (fstat(fd, &now) == 0 && now.st_dev == before.st_dev && now.st_ino == before.st_ino &&
            now.st_size == before.st_size && now.st_mtim.tv_sec == before.st_mtim.tv_sec &&
            now.st_mtim.tv_nsec == before.st_mtim.tv_nsec);
}

// Finds the places (with `later`) and the texts of the records the form
// shows, reading the input again from fd, in which it began at `start`.
// The records placed are those quoted and the deciding record. (The
// picture and the page name every record they draw, so with them every
// record keeps its place as read.) A record that does not read again as it
// was checked (the input changed since) makes the run fail, rather than
// show a place or a text that are not the record's.
// `before` is what fstat said of the input before the check, when it is a
// file: a file written to since (another size or time of change) has
// changed, whether or not its records still read as they did.
void read_again(int fd, std::int64_t start, explanation& e, bool later, quoting q, const struct stat& before) {
    if (e.result.status != exit_verdict || (!later && q == quoting::none))
        return;
    if (!unchanged(fd, before)) {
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
            wrong = place_records(fd, start, e, quoted, quote);
            quote = false;
        } else {
            std::vector<std::size_t> placed = quoted;
            placed.insert(std::upper_bound(placed.begin(), placed.end(), *r), *r);
            wrong = place_records(fd, start, e, placed);
        }
    }
    if (!wrong && quote)
        wrong = quote_records(fd, start, e, quoted);
    if (wrong)
        e.result = {exit_system, false, *wrong};
}

// The input open again, for a page to find the line and column of every
// record it draws as it writes them, in one pass (fd -1 when it is not).
struct input_again {
    int fd = -1;
    std::int64_t start = 0;
    struct stat before {};  // the file as it was checked
    input_again() = default;
    input_again(const input_again&) = delete;
    input_again& operator=(const input_again&) = delete;
    ~input_again() {
        if (fd >= 0)
            close(fd);
    }
};

explanation explain_file(const std::string& file, std::istream& in, bool picture, quoting q,
                         input_again* again = nullptr) {
    // Where the input can be read again, the records' lines and columns
    // are found afterwards for the records shown alone (place_records),
    // unless a picture names them all: the SVG keeps them as read, the page
    // (given `again`) reads the input again for them.
    explanation e;
    if (is_stdin(file)) {
        const bool seekable = &in == &std::cin && identity_of(STDIN_FILENO).has_value();
        const off_t start = seekable ? lseek(STDIN_FILENO, 0, SEEK_CUR) : -1;
        if (start >= 0 || q == quoting::none) {
            const bool later = (!picture || again != nullptr) && start >= 0;
            struct stat before {};
            if (start >= 0)
                fstat(STDIN_FILENO, &before);
            e = explain(*in.rdbuf(), picture, later);
            read_again(STDIN_FILENO, start, e, later, q, before);
            if (e.result.status == exit_verdict && later && again != nullptr) {
                again->fd = dup(STDIN_FILENO);
                again->start = start;
                again->before = before;
            }
        } else {
            spool copy(*in.rdbuf());
            const bool later = !picture && copy.fd() >= 0;
            e = explain(copy, picture, later);
            if (copy.done())
                read_again(copy.fd(), 0, e, later, q, {});
            else if (e.result.status == exit_verdict && later)
                e.result = {exit_system, false, "write error: the copy of standard input kept to read it again"};
        }
    } else {
        std::ifstream opened(file, std::ios::binary);
        if (!opened) {
            e.result = {exit_system, false, std::strerror(errno)};
        } else {
            // A pipe given by name (as from process substitution) cannot
            // be read again: its records keep their places as read.
            struct stat st {};
            const bool regular = stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode);
            const bool later = (!picture || again != nullptr) && regular;
            e = explain(*opened.rdbuf(), picture, later);
            if (e.result.status == exit_verdict && (later || q != quoting::none)) {
                const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
                if (fd >= 0) {
                    read_again(fd, 0, e, later, q, st);
                    if (e.result.status == exit_verdict && later && again != nullptr) {
                        again->fd = fd;
                        again->before = st;
                    } else {
                        close(fd);
                    }
                } else if (later) {
                    e.result = {exit_system, false, std::string("read error: ") + std::strerror(errno)};
                }
            }
        }
    }
    e.file = shown_name(file);
    return e;
}

// The one way an instance's run fails once its input is known: under
// --json the error document goes to standard output first, so that a
// script reading it meets every failure there, as it meets the verdicts.
// The document carries the message without the file's name, which has a
// key of its own; standard error names it when `named`.
int fail_instance(const settings& s, const std::string& file, std::ostream& out, std::ostream& err,
                  const outcome& o, bool named) {
    if (s.json) {
        write_json_error(out, file, o);
        out.flush();
    }
    return fail(err, o.status, named ? file + ": " + o.message : o.message);
}

// One instance, in full: the verdict line and the text, or the JSON
// document, or the picture alone to standard output.
int explain_one(const settings& s, std::istream& in, std::ostream& out, std::ostream& err) {
    const std::string file = s.files.empty() ? "-" : s.files[0];
    if (is_stdin(file) && &in == &std::cin && isatty(STDIN_FILENO)) {
        err << "ferrow-explain: reading the instance from the terminal; end it with Ctrl-D "
               "(ferrow-explain --help tells more)\n";
        err.flush();
    }
    // A page alone finds the lines and columns of the records it draws by
    // reading the input again, rather than have every record keep its own.
    input_again again;
    const bool page_alone = !s.html.empty() && s.svg.empty();
    const explanation e = explain_file(file, in, !s.svg.empty() || !s.html.empty(),
                                       s.json ? quoting::all : s.svg == "-" ? quoting::none : quoting::shown,
                                       page_alone ? &again : nullptr);
    if (e.result.status != exit_verdict)
        return fail_instance(s, e.file, out, err, e.result, !is_stdin(file));
    errno = 0;
    std::optional<scene> drawn;
    if (!s.svg.empty() || !s.html.empty()) {
        drawn = make_scene(e, e.file);
        drawn->input = again.fd;
        drawn->input_start = again.start;
    }
    if (s.svg == "-") {
        write_svg(out, *drawn);
    } else {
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
            // The page reads the input again for its records' places, which
            // hold only if the file did not change until it was written.
            const bool placed =
                !picture || (write(picture, *drawn) && (again.fd < 0 || unchanged(again.fd, again.before)));
            picture.close();
            if (!picture)
                return fail_instance(s, e.file, out, err,
                                     {exit_system, false, name + ": " + std::strerror(errno != 0 ? errno : EIO)},
                                     false);
            if (!placed)
                return fail_instance(s, e.file, out, err, {exit_system, false, "changed while it was read"},
                                     !is_stdin(file));
        }
        if (s.json)
            write_json(out, e);
        else
            write_text(out, e);
    }
    out.flush();
    if (!out) {
        const int why = errno;
        return fail(err, exit_system,
                    std::string("write error: ") + (why != 0 ? std::strerror(why) : "output stream failed"));
    }
    return exit_verdict;
}

// Every problem of one instance, by the greedy repair, and the repaired
// instance when asked for: the records are read up to the rule-1 culprit
// past the limit, as ferrow reads up to its clash, or whole when the
// repaired instance must copy them all; those to quote or to copy are read
// again as explain_file does.
int explain_all(const settings& s, std::istream& in, std::ostream& out, std::ostream& err) {
    const std::string file = s.files.empty() ? "-" : s.files[0];
    const std::size_t limit = s.limit != 0 ? s.limit : default_limit;
    const std::optional<std::size_t> stop_past = s.repaired.empty() ? std::optional(limit) : std::nullopt;
    explanation e;
    e.file = shown_name(file);
    whole_instance w;
    std::ifstream opened;
    std::unique_ptr<spool> copy;
    int fd = -1;
    bool own_fd = false;
    std::int64_t start = 0;
    if (is_stdin(file)) {
        if (&in == &std::cin && isatty(STDIN_FILENO)) {
            err << "ferrow-explain: reading the instance from the terminal; end it with Ctrl-D "
                   "(ferrow-explain --help tells more)\n";
            err.flush();
        }
        const bool seekable = &in == &std::cin && identity_of(STDIN_FILENO).has_value();
        const off_t at = seekable ? lseek(STDIN_FILENO, 0, SEEK_CUR) : -1;
        if (at >= 0) {
            start = at;
            fd = STDIN_FILENO;
            w = read_whole(*in.rdbuf(), true, stop_past);
        } else {
            copy = std::make_unique<spool>(*in.rdbuf());
            w = read_whole(*copy, copy->fd() >= 0, stop_past);
            fd = copy->done() ? copy->fd() : -1;
        }
    } else {
        opened.open(file, std::ios::binary);
        if (!opened) {
            w.result = {exit_system, false, std::strerror(errno)};
        } else {
            // A pipe given by name cannot be read again: its records keep
            // their places as read.
            struct stat st {};
            const bool regular = stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode);
            w = read_whole(*opened.rdbuf(), regular, stop_past);
            fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
            own_fd = fd >= 0;
        }
    }
    struct closer {
        int fd;
        bool own;
        ~closer() {
            if (own)
                close(fd);
        }
    } closing{fd, own_fd};
    if (w.result.status != exit_verdict)
        return fail_instance(s, e.file, out, err, w.result, !is_stdin(file));
    repair r = repair_all(w.records, limit);
    if (!s.repaired.empty()) {
        const auto cannot = [&](const std::string& why) {
            return fail_instance(s, e.file, out, err, {exit_system, false, s.repaired + ": " + why}, false);
        };
        if (fd < 0)
            return cannot("the input cannot be read again to copy its records");
        errno = 0;
        std::ofstream fixed(s.repaired, std::ios::binary);
        if (!fixed)
            return cannot(std::strerror(errno != 0 ? errno : EIO));
        if (!write_repaired(fixed, fd, start, w, r))
            return cannot("the input cannot be read again to copy its records");
        fixed.close();
        if (!fixed)
            return cannot(std::strerror(errno != 0 ? errno : EIO));
    }
    e.rows = w.head.n;
    e.cols = w.head.m;
    e.records = std::move(w.records);
    e.result = {exit_verdict, r.problems.empty(), {}};
    errno = 0;
    // The records kept without their places: those the form shows are
    // placed by one pass over the input read again.
    const bool later = !e.records.placed_all();
    // A record that does not read again as it was checked fails the run
    // rather than show a place or a text that are not its own.
    std::optional<std::string> wrong;
    if (fd >= 0 && s.json) {
        const std::vector<std::size_t> which = records_to_quote(r, e.records.size());
        wrong = later ? place_records(fd, start, e, which, true) : quote_records(fd, start, e, which);
    } else if (fd >= 0 && later) {
        wrong = place_records(fd, start, e, culprits_of(r));
    }
    if (wrong)
        return fail_instance(s, e.file, out, err, {exit_system, false, *wrong}, !is_stdin(file));
    if (s.json)
        write_all_json(out, e, r, limit);
    else
        write_all_text(out, e, r, limit);
    out.flush();
    if (!out) {
        const int why = errno;
        return fail(err, exit_system,
                    std::string("write error: ") + (why != 0 ? std::strerror(why) : "output stream failed"));
    }
    return exit_verdict;
}

// One line about one instance: its JSON document, its brief verdict, or
// its error.
std::string line_of(const explanation& e, bool json) {
    std::ostringstream line;
    if (json) {
        if (e.result.status == exit_verdict)
            write_json(line, e);
        else
            write_json_error(line, e.file, e.result);
    } else if (e.result.status == exit_verdict) {
        write_brief(line, e);
    } else {
        write_brief_error(line, e.file, e.result);
    }
    return line.str();
}

// Many instances, a line each in the order given, checked `jobs` at a time:
// each worker takes the largest file left, and the lines are written as
// soon as all before them are. Returns the highest status of the files.
int explain_many(const settings& s, std::istream& in, std::ostream& out, std::ostream& err) {
    const std::size_t count = s.files.size();
    unsigned jobs = s.jobs != 0 ? s.jobs : std::max(1u, std::thread::hardware_concurrency());
    jobs = static_cast<unsigned>(std::min<std::size_t>(jobs, count));

    struct result {
        std::string line;
        int status = exit_verdict;
        bool done = false;
    };
    std::vector<result> results(count);
    // The largest files first: a large one taken last would keep one core
    // at work alone while the others wait. (Files that cannot be sized, such
    // as standard input or pipes, count as empty.)
    std::vector<std::pair<off_t, std::size_t>> order(count);
    for (std::size_t i = 0; i < count; ++i) {
        struct stat st {};
        const bool sized = !is_stdin(s.files[i]) && stat(s.files[i].c_str(), &st) == 0 && S_ISREG(st.st_mode);
        order[i] = {sized ? st.st_size : 0, i};
    }
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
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
                i = order[next++].second;
            }
            const explanation e = explain_file(s.files[i], in, false, s.json ? quoting::all : quoting::none);
            std::string line = line_of(e, s.json);
            const std::lock_guard hold(lock);
            results[i] = {std::move(line), e.result.status, true};
            ready.notify_all();
        }
    };
    std::vector<std::thread> workers;
    for (unsigned j = 0; j < jobs; ++j)
        workers.emplace_back(work);

    // This thread writes the lines, in order.
    int status = exit_verdict;
    errno = 0;
    for (std::size_t i = 0; i < count; ++i) {
        std::unique_lock hold(lock);
        ready.wait(hold, [&] { return results[i].done; });
        const std::string line = std::move(results[i].line);
        status = std::max(status, results[i].status);
        hold.unlock();
        out << line;
    }
    for (std::thread& t : workers)
        t.join();
    out.flush();
    if (!out) {
        const int why = errno;
        return fail(err, exit_system,
                    std::string("write error: ") + (why != 0 ? std::strerror(why) : "output stream failed"));
    }
    return status;
}

}  // namespace

int run(int argc, char** argv, std::istream& in, std::ostream& out, std::ostream& err) {
    settings s;
    if (auto wrong = parse(argc, argv, s))
        return fail(err, exit_usage, *wrong + see_help);
    if (s.help || s.version) {
        out << (s.help ? help_text() : "ferrow-explain " FERROW_VERSION "\n");
        out.flush();
        return out ? exit_verdict : exit_system;
    }
    const bool many = s.brief || s.files.size() > 1;
    if (!s.all && (s.limit != 0 || !s.repaired.empty()))
        return fail(err, exit_usage, std::string("--limit and --repaired go with --all") + see_help);
    if (s.all && (many || !s.svg.empty() || !s.html.empty()))
        return fail(err, exit_usage,
                    std::string("--all repairs one instance: give one FILE, without --svg, --html or --brief") + see_help);
    if (!s.repaired.empty()) {
        // Written after the instance is read, the repaired instance would
        // take the place of the input it is made from.
        const std::optional<identity> fixed = identity_of(s.repaired);
        const std::string file = s.files.empty() ? "-" : s.files[0];
        const std::optional<identity> input = is_stdin(file) ? identity_of(STDIN_FILENO) : identity_of(file);
        if (s.repaired == file || (fixed && input && *fixed == *input))
            return fail(err, exit_usage,
                        "--repaired " + s.repaired + " would overwrite the input " + shown_name(file) + see_help);
    }
    if (s.all)
        return explain_all(s, in, out, err);
    if (many && (!s.svg.empty() || !s.html.empty()))
        return fail(err, exit_usage, std::string("--svg and --html draw one instance: give one FILE") + see_help);
    if (s.svg == "-" && s.json)
        return fail(err, exit_usage, std::string("--svg - and --json would both write to standard output") + see_help);
    for (const auto& [option_name, target] : {std::pair<const char*, std::string>{"--svg", s.svg},
                                              std::pair<const char*, std::string>{"--html", s.html}}) {
        if (target.empty() || target == "-")
            continue;
        // The picture is written after the instance is read; writing it over
        // the input would lose the input all the same.
        const std::optional<identity> picture = identity_of(target);
        const std::string file = s.files.empty() ? "-" : s.files[0];
        const std::optional<identity> input = is_stdin(file) ? identity_of(STDIN_FILENO) : identity_of(file);
        if (target == file || (picture && input && *picture == *input))
            return fail(err, exit_usage,
                        std::string(option_name) + " " + target + " would overwrite the input " + shown_name(file) +
                            see_help);
    }
    return many ? explain_many(s, in, out, err) : explain_one(s, in, out, err);
}

}  // namespace ferrow::explain
