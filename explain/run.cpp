// ferrow-explain: reading the command line, the instance and the streams.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <istream>
#include <ostream>
#include <string>
#include <utility>

#include "explain.h"
#include "explain_run.h"
#include "scene.h"

#ifndef FERROW_VERSION
// Has to be a string literal, since the --version line joins it to its neighbours by literal
// concatenation.
#define FERROW_VERSION "unknown"
#endif

namespace ferrow::explain {

namespace {

const char* const usage = "usage: ferrow-explain [--json] [--svg FILE] [--html FILE] [FILE]";

const char* const help =
    "usage: ferrow-explain [--json] [--svg FILE] [--html FILE] [FILE]\n"
    "Tells why ferrow says Yes or No about the instance in FILE, or on standard\n"
    "input when FILE is absent or -: first the line ferrow writes, then the rule\n"
    "that decided, with the cell, the records and a witness that anyone can check.\n"
    "\n"
    "  --json      write one JSON document instead of the text\n"
    "  --svg FILE  also draw the witness and the cells around it into FILE\n"
    "  --html FILE also write into FILE a page that draws the whole instance\n"
    "  --help      show this and exit\n"
    "  --version   show the version and exit\n"
    "\n"
    "Exit status: 0 a verdict was explained, 1 the input breaks the format,\n"
    "2 memory ran out or a file could not be read or written, 64 the command\n"
    "line is wrong.\n";

// Hands the status back so that a caller can report and leave in one return statement.
int fail(std::ostream& err, int status, const std::string& message) {
    err << "ferrow-explain: " << message << '\n';
    err.flush();
    return status;
}

}  // namespace

// The whole command line is scanned before the input is read or a picture opened, so a usage error
// leaves no half-done work. --help and --version return as soon as the scan meets them, whatever
// follows.
int run(int argc, char** argv, std::istream& in, std::ostream& out, std::ostream& err) {
    bool json = false;
    std::string svg, html, file;
    // Once `--` clears `options`, the remaining arguments are taken as FILE even with a leading
    // dash: `-- --json` reads a file named --json.
    bool have_file = false, options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (options && arg == "--") {
            options = false;
        } else if (options && arg == "--json") {
            json = true;
        } else if (options && arg == "--svg") {
            // Checked before `++i`, because argv[argc] is null and must not become a std::string.
            // The next argument is taken as it stands, even if it looks like an option.
            if (i + 1 == argc)
                return fail(err, exit_usage, "--svg needs a FILE; " + std::string(usage));
            svg = argv[++i];
        } else if (options && arg.rfind("--svg=", 0) == 0) {
            svg = arg.substr(6);
        } else if (options && arg == "--html") {
            if (i + 1 == argc)
                return fail(err, exit_usage, "--html needs a FILE; " + std::string(usage));
            html = argv[++i];
        } else if (options && arg.rfind("--html=", 0) == 0) {
            html = arg.substr(7);
        } else if (options && arg == "--help") {
            out << help;
            out.flush();
            // The stream is tested after the flush, so help that could not be written ends with
            // exit_system.
            return out ? exit_verdict : exit_system;
        } else if (options && arg == "--version") {
            out << "ferrow-explain " FERROW_VERSION "\n";
            out.flush();
            return out ? exit_verdict : exit_system;
        } else if (options && arg.size() > 1 && arg[0] == '-') {
            // The size test lets a lone `-` through to the FILE branch, where it means standard
            // input.
            return fail(err, exit_usage, "unknown option " + arg + "; " + usage);
        } else if (have_file) {
            return fail(err, exit_usage, "more than one FILE; " + std::string(usage));
        } else {
            file = arg;
            have_file = true;
        }
    }

    // Declared outside the branch because `source` may point at its buffer, which must live until
    // explain returns.
    std::ifstream opened;
    std::streambuf* source = in.rdbuf();
    if (have_file && file != "-") {
        opened.open(file, std::ios::binary);
        if (!opened)
            return fail(err, exit_system, file + ": " + std::strerror(errno));
        source = opened.rdbuf();
    } else if (&in == &std::cin && isatty(STDIN_FILENO)) {
        // Goes to `err`, which keeps `out` for the explanation alone.
        err << "ferrow-explain: reading the instance from the terminal; end it with Ctrl-D "
               "(ferrow-explain --help tells more)\n";
        err.flush();
    }

    const explanation e = explain(*source, !svg.empty() || !html.empty());
    // Past this point there is a verdict, Yes or No; otherwise neither a picture nor any output is
    // written.
    if (e.result.status != exit_verdict)
        return fail(err, e.result.status, e.result.message);
    if (!svg.empty() || !html.empty()) {
        // Built once for both pictures. The scene points at the records inside `e`, so `e` must
        // outlive it.
        const scene s = make_scene(e, have_file && file != "-" ? file : "<stdin>");
        using writer = void (*)(std::ostream&, const scene&);
        // The SVG comes first, and a failure on either picture returns before the explanation
        // reaches `out`.
        for (const auto& [name, write] : {std::pair<std::string, writer>{svg, write_svg}, std::pair<std::string, writer>{html, write_html}}) {
            if (name.empty())
                continue;
            std::ofstream picture(name, std::ios::binary);
            if (picture)
                write(picture, s);
            // Closing flushes the buffer, so a late write error shows in the test below; that same
            // test catches a file that never opened.
            picture.close();
            if (!picture)
                return fail(err, exit_system, name + ": " + std::strerror(errno));
        }
    }
    // Cleared so that a value left by an earlier call is not given as the reason for a write
    // error.
    errno = 0;
    if (json)
        write_json(out, e);
    else
        write_text(out, e);
    out.flush();
    if (!out) {
        // Saved before the message is built, as the calls in between may change errno.
        const int why = errno;
        return fail(err, exit_system, std::string("write error: ") + (why != 0 ? std::strerror(why) : "output stream failed"));
    }
    return exit_verdict;
}

}  // namespace ferrow::explain
