// ferrow-explain's command line: the counts of -j and --limit, refused with
// status 64 and one message unless written plainly within their range, never
// taken for the default.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "explain_run.h"
#include "ferrow.h"

namespace {

struct ran {
    int status;
    std::string out, err;
};

// ferrow-explain with `args`, standard input empty.
ran run(std::vector<std::string> args) {
    args.insert(args.begin(), "ferrow-explain");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    std::istringstream in;
    std::ostringstream out, err;
    const int status = ferrow::explain::run(static_cast<int>(argv.size()), argv.data(), in, out, err);
    return {status, out.str(), err.str()};
}

const std::string typical = FERROW_EXAMPLES "/typical.txt", six_ends = FERROW_EXAMPLES "/six-ends.txt";

// Each value as the count of an option that runs a check when it takes it:
// -j over two files, --limit with --all.
std::vector<std::string> with_count(const std::string& option, const std::string& value) {
    if (option == "--limit")
        return {"--all", option, value, six_ends};
    return {option, value, typical, six_ends};
}

TEST(command_line, counts_out_of_range_or_not_plain_are_refused) {
    const struct {
        const char* option;
        const char* needs;  // what the message says the option needs
        std::vector<std::string> values;
    } options[] = {
        {"-j", "--jobs needs a number from 1 to 4096",
         {"0", "00", "-1", "-0", "+1", "", " 1", "\t1", "1 ", "x", "1x", "0x10", "1e3", "4097",
          "18446744073709551615", "18446744073709551616"}},
        {"--limit", "--limit needs a number from 1 to 2147483647",
         {"0", "-1", "+1", "", " 1", " +1", "1 ", "x", "1.5", "2147483648", "4294967297", "18446744073709551616"}},
    };
    for (const auto& o : options)
        for (const std::string& value : o.values) {
            const ran r = run(with_count(o.option, value));
            const std::string where = std::string(o.option) + " '" + value + "'";
            EXPECT_EQ(r.status, ferrow::explain::exit_usage) << where;
            EXPECT_EQ(r.out, "") << where;
            // A tab is shown as \x09, as every control byte of a message.
            const std::string shown = value == "\t1" ? "\\x091" : value;
            EXPECT_EQ(r.err, "ferrow-explain: " + std::string(o.needs) + ", not '" + shown +
                                 "' (ferrow-explain --help tells more)\n")
                << where;
        }
}

TEST(command_line, counts_at_the_ends_of_their_range_are_taken) {
    const struct {
        const char* option;
        std::vector<std::string> values;
    } options[] = {
        {"-j", {"1", "4096", "01"}},
        {"--limit", {"1", "2147483647"}},
    };
    for (const auto& o : options)
        for (const std::string& value : o.values) {
            const ran r = run(with_count(o.option, value));
            EXPECT_EQ(r.status, ferrow::exit_verdict) << o.option << " '" << value << "': " << r.err;
            EXPECT_NE(r.out, "") << o.option << " '" << value << "'";
        }
}

}  // namespace
