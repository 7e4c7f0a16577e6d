// ferrow-explain on a regular file read in two halves at once, against the
// same file read by the streaming reader alone: every form (the text, the
// JSON, SARIF, the page), its standard error and its status byte for byte,
// wherever the split is put; and the halves taken indeed where an instance
// reads cleanly, the explanation then coming from them alone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "explain.h"
#include "explain_run.h"
#include "halves.h"
#include "outcome.h"
#include "scratch.h"

namespace {

// The input in a file of its own, named for the forms to quote.
struct input_file : scratch {
    explicit input_file(const std::string& bytes) : scratch("halves.txt") {
        std::ofstream(path, std::ios::binary) << bytes;
    }
};

std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

struct ran {
    int status;
    std::string out, err, page;
    bool operator==(const ran&) const = default;
};

// ferrow-explain with `args` and the file, its halves as `halves` says;
// with --html, the page written too.
ran run(std::vector<std::string> args, const std::string& file, const ferrow::halves_options& halves) {
    const scratch page("halves.html");
    bool html = false;
    for (std::string& a : args)
        if (a == "PAGE") {
            a = page.path;
            html = true;
        }
    args.insert(args.begin(), "ferrow-explain");
    args.push_back(file);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    std::istringstream in;
    std::ostringstream out, err;
    const int status = ferrow::explain::run(static_cast<int>(argv.size()), argv.data(), in, out, err, halves);
    return {status, out.str(), err.str(), html ? read_file(page.path) : ""};
}

const ferrow::halves_options never{std::numeric_limits<std::int64_t>::max(), std::nullopt};

// The forms whose records keep no places as read, with and without
// --fail-on-no.
const std::vector<std::vector<std::string>> forms = {
    {}, {"--json"}, {"--sarif"}, {"--html", "PAGE"}, {"--fail-on-no", "--json"}};

// A chain of `records` records along one row, each that `letter_at` names
// with its letter and length instead (a letter none of DURL stays on its
// start cell, a length below 1 moves to the next); with `clash`, one more
// that meets the first at its inner cell.
std::string row_chain(int records, std::string (*letter_at)(int), bool clash, const std::string& line_end = "\n") {
    std::string s = "3 " + std::to_string(records + 2) + " " + std::to_string(records + (clash ? 1 : 0)) + line_end;
    for (int i = 1; i <= records; ++i)
        s += "2 " + std::to_string(i) + " " + letter_at(i) + line_end;
    if (clash)
        s += "1 2 3 D" + line_end;
    return s;
}

std::string plain(int) { return "2 R"; }
std::string notes_every_seventh(int i) { return i % 7 == 3 ? "1 x" : i % 5 == 1 ? "0 R" : i % 11 == 4 ? "-3 r" : "2 R"; }

// The inputs: ferrow's examples, and instances that test what the second
// half's records carry: short lengths and letters noted on either side of
// the split, records far apart (offsets that take more than a byte's gap),
// more than the stride of whole offsets, CRLF lines; and inputs that the
// halves cannot give, read again in one: text after the records, a format
// error or a record clashing with itself in the second half, the first
// half deciding alone.
std::vector<std::pair<std::string, std::string>> inputs() {
    std::vector<std::pair<std::string, std::string>> all;
    for (const char* name : {"typical", "shared-inner-cell", "six-ends", "forced-end-taken", "forced-chain",
                             "unbalanced", "bad-format", "empty-grid"})
        all.emplace_back(name, read_file(std::string(FERROW_EXAMPLES "/") + name + ".txt"));
    all.emplace_back("short lengths", "3 3 4\n1 1 0 R\n2 1 -1 D\n3 1 3 R\n1 3 0 L\n");
    all.emplace_back("short lengths, CRLF", "3 3 4\r\n1 1 0 R\r\n2 1 -1 D\r\n3 1 3 R\r\n1 3 0 L\r\n");
    all.emplace_back("letters noted", "3 3 3\n1 1 2 r\n2 2 1 x\n3 1 2 R\n");
    all.emplace_back("glued letters", "3 3 3\n1 1 2R\n2 2 1x\n3 1 0L\n");
    all.emplace_back("far apart", "3 3 3\n1 1 2 R" + std::string(300, ' ') + "\n2 1 2 R\n" + std::string(600, '\n') +
                                      "3 1 0 R\n");
    all.emplace_back("a long chain", row_chain(70, plain, false));
    all.emplace_back("notes along a chain", row_chain(70, notes_every_seventh, false));
    all.emplace_back("notes along a chain, CRLF", row_chain(40, notes_every_seventh, false, "\r\n"));
    all.emplace_back("a clash at the end of a chain", row_chain(45, notes_every_seventh, true));
    all.emplace_back("text after the records", "2 2 2\n1 1 2 R\n2 1 2 R\nmore\n");
    all.emplace_back("records past those announced", "3 3 2\n1 1 2 R\n2 1 2 R\n3 1 2 R\n");
    all.emplace_back("no records asked for", "2 2 0\n1 1 2 R\n");
    all.emplace_back("a format error late", "3 3 3\n1 1 2 R\n2 1 2 R\n3 x 2 R\n");
    all.emplace_back("a letter missing", "4 4 2\n1 1 3\n3 1 3 R\n");
    all.emplace_back("a record that clashes with itself", "3 3 3\n1 1 2 R\n2 1 2 R\n2 2 4 Q\n");
    all.emplace_back("a record that clashes with itself early", "3 3 3\n1 1 2 R\n2 2 4 Q\n2 1 2 R\n3 1 2 R\n");
    all.emplace_back("a clash and then a break", "3 3 4\n2 1 3 R\n1 2 3 D\n1 1 2 R\n3 3 3 x\n");
    return all;
}

// Every form, at every split, writes what the streaming reader's run does.
TEST(explain_halves, every_form_at_every_split_as_read_in_one) {
    for (const auto& [name, bytes] : inputs()) {
        const input_file f(bytes);
        for (const std::vector<std::string>& form : forms) {
            const ran want = run(form, f.path, never);
            for (std::size_t split = 0; split <= bytes.size(); ++split) {
                const ran got = run(form, f.path, {0, static_cast<std::int64_t>(split)});
                ASSERT_EQ(got, want) << name << ", " << (form.empty() ? "text" : form[0]) << ", split at " << split
                                     << "\ngot:\n"
                                     << got.out << got.err << "\nwant:\n"
                                     << want.out << want.err;
            }
        }
    }
}

// Where an instance reads cleanly and the split lies before its records,
// the explanation comes from the two halves alone: the stream handed
// beside the file is empty, and would end in the header. Where they cannot
// give it, it comes from that stream.
TEST(explain_halves, clean_instances_are_read_in_two) {
    struct case_ {
        std::string bytes;
        bool halves;  // split at the header's end
    };
    const case_ cases[] = {
        {"3 3 4\n1 1 0 R\n2 1 -1 D\n3 1 3 R\n1 3 0 L\n", true},
        {row_chain(70, notes_every_seventh, false), true},
        {row_chain(45, notes_every_seventh, true), true},
        {"2 2 2\n1 1 2 R\n2 1 2 R\nmore\n", false},
        {"3 3 2\n1 1 2 R\n2 1 2 R\n3 1 2 R\n", false},
        {"3 3 3\n1 1 2 R\n2 1 2 R\n3 x 2 R\n", false},
        {"3 3 3\n1 1 2 R\n2 1 2 R\n2 2 4 Q\n", false},
    };
    for (const case_& c : cases) {
        const input_file f(c.bytes);
        std::ifstream whole(f.path, std::ios::binary);
        const ferrow::explain::explanation want = ferrow::explain::explain(*whole.rdbuf(), false, true);
        const int fd = open(f.path.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        const std::size_t header_end = c.bytes.find('\n');
        std::stringbuf empty;
        const ferrow::explain::explanation got =
            ferrow::explain::explain(empty, false, true, true, {fd, {0, static_cast<std::int64_t>(header_end)}});
        close(fd);
        EXPECT_EQ(got.result == want.result, c.halves) << c.bytes;
        if (!c.halves)
            continue;
        ASSERT_EQ(got.records.size(), want.records.size()) << c.bytes;
        for (std::size_t i = 0; i < want.records.size(); ++i) {
            const ferrow::record a = got.records.at(i), b = want.records.at(i);
            EXPECT_TRUE(a.x == b.x && a.y == b.y && a.len == b.len && a.dir == b.dir) << c.bytes << "record " << i;
            EXPECT_EQ(got.records.offset(i), want.records.offset(i)) << c.bytes << "record " << i;
        }
        ASSERT_EQ(got.notes.size(), want.notes.size()) << c.bytes;
        for (std::size_t i = 0; i < want.notes.size(); ++i) {
            EXPECT_EQ(got.notes[i].what, want.notes[i].what) << c.bytes << "note " << i;
            EXPECT_EQ(got.notes[i].record, want.notes[i].record) << c.bytes << "note " << i;
        }
    }
}

}  // namespace
