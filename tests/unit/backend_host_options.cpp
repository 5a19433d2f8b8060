// The desktop program's command line and script parsers: accepted forms and the exact one-line
// errors (the program prints them and exits with code 2).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "host/desktop/options.h"
#include "host/desktop/script.h"

namespace {

using host::ScriptOp;

// Mixes the two spellings, a value as the next argument and a value after an equals sign, in one
// command line. One call therefore also shows that reading a value leaves the parser at the right
// place for the next option.
TEST(HostOptionsTest, AcceptsEveryOptionInBothForms) {
    auto r = host::parseOptions({"--headless",
                                 "--fixed-dt",
                                 "0.0166666667",
                                 "--script=s.txt",
                                 "--audio-log",
                                 "a.jsonl",
                                 "--audio-wav",
                                 "a.wav",
                                 "--assets",
                                 "/pkg",
                                 "--writable=/w",
                                 "--log",
                                 "l.txt",
                                 "--score-server",
                                 "http://10.0.0.2:8080/",
                                 "--http-connect-timeout",
                                 "0.5",
                                 "--http-read-timeout=1.5",
                                 "--score-site",
                                 "/site"},
                                "/default");
    ASSERT_TRUE(r.ok) << r.error;
    const host::Options& o = r.options;
    EXPECT_TRUE(o.headless);
    EXPECT_DOUBLE_EQ(o.fixedDt, 0.0166666667);
    EXPECT_EQ(o.script, "s.txt");
    EXPECT_EQ(o.audioLog, "a.jsonl");
    EXPECT_EQ(o.audioWav, "a.wav");
    EXPECT_EQ(o.assets, "/pkg");
    EXPECT_EQ(o.writable, "/w");
    EXPECT_EQ(o.log, "l.txt");
    EXPECT_EQ(o.scoreServer, "http://10.0.0.2:8080");  // the index path is added after one slash
    EXPECT_DOUBLE_EQ(o.httpConnectTimeout, 0.5);
    EXPECT_DOUBLE_EQ(o.httpReadTimeout, 1.5);
    EXPECT_EQ(o.scoreSite, "/site");
    EXPECT_FALSE(o.help);

    // With no arguments the result is still ok, and the second parameter supplies the assets path
    // that --assets replaced above.
    auto defaults = host::parseOptions({}, "/default");
    ASSERT_TRUE(defaults.ok);
    EXPECT_FALSE(defaults.options.headless);
    EXPECT_EQ(defaults.options.fixedDt, 0.0);  // real-time clock
    EXPECT_EQ(defaults.options.assets, "/default");
    EXPECT_EQ(defaults.options.writable, "");
    EXPECT_EQ(defaults.options.scoreServer, "");  // the built-in server
    // Zero can only mean that the option was not given, because the parser refuses an explicit 0
    // for either timeout. The same holds for fixedDt, whose smallest accepted value is 0.0001.
    EXPECT_EQ(defaults.options.httpConnectTimeout, 0.0);
    EXPECT_EQ(defaults.options.httpReadTimeout, 0.0);
    EXPECT_TRUE(host::parseOptions({"--help"}, "").options.help);
    EXPECT_TRUE(host::parseOptions({"-h"}, "").options.help);
    EXPECT_TRUE(host::parseOptions({"--version"}, "").options.version);
    EXPECT_FALSE(defaults.options.version);
}

// Compares complete messages, so any change of wording in the parser has to be made here too.
TEST(HostOptionsTest, ReportsTheFirstProblemInOneLine) {
    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    // The less obvious rules: an unknown option is quoted without its =value part, and an empty
    // value after the equals sign counts as missing. A number must use up its whole argument, so
    // 0.01s fails, and inf is refused although common number parsers read it. The values 0.000099
    // and 1.0001 lie just outside the two ends of the step range. The --audio-wav case is an error
    // of combination: its value is fine, but --headless is absent.
    const Case cases[] = {
        {{"--bogus"}, "pianogame: unknown option '--bogus' (see --help)"},
        {{"--headless", "-x"}, "pianogame: unknown option '-x' (see --help)"},
        {{"--bogus=3"}, "pianogame: unknown option '--bogus' (see --help)"},
        {{"extra"}, "pianogame: unexpected argument 'extra' (see --help)"},
        {{"--script"}, "pianogame: option '--script' needs a value"},
        {{"--assets="}, "pianogame: option '--assets' needs a value"},
        {{"--headless=yes"}, "pianogame: option '--headless' takes no value"},
        {{"--version=2"}, "pianogame: option '--version' takes no value"},
        {{"--fixed-dt", "abc"},
         "pianogame: option '--fixed-dt' needs a number of seconds from 0.0001 up to 1, not 'abc'"},
        {{"--fixed-dt", "0"},
         "pianogame: option '--fixed-dt' needs a number of seconds from 0.0001 up to 1, not '0'"},
        {{"--fixed-dt", "-0.1"},
         "pianogame: option '--fixed-dt' needs a number of seconds from 0.0001 up to 1, not '-0.1'"},
        {{"--fixed-dt", "inf"},
         "pianogame: option '--fixed-dt' needs a number of seconds from 0.0001 up to 1, not 'inf'"},
        {{"--fixed-dt", "0.01s"},
         "pianogame: option '--fixed-dt' needs a number of seconds from 0.0001 up to 1, not '0.01s'"},
        {{"--fixed-dt", "1e9"},
         "pianogame: option '--fixed-dt' needs a number of seconds from 0.0001 up to 1, not '1e9'"},
        {{"--fixed-dt", "1.0001"},
         "pianogame: option '--fixed-dt' needs a number of seconds from 0.0001 up to 1, not '1.0001'"},
        // So short a step would never end a run.
        {{"--fixed-dt", "1e-300"},
         "pianogame: option '--fixed-dt' needs a number of seconds from 0.0001 up to 1, not '1e-300'"},
        {{"--fixed-dt", "0.000099"},
         "pianogame: option '--fixed-dt' needs a number of seconds from 0.0001 up to 1, not '0.000099'"},
        {{"--audio-wav", "x.wav"}, "pianogame: option '--audio-wav' needs --headless"},
        {{"--http-read-timeout", "0"},
         "pianogame: option '--http-read-timeout' needs a positive number of seconds, not '0'"},
        {{"--http-connect-timeout", "soon"},
         "pianogame: option '--http-connect-timeout' needs a positive number of seconds, not 'soon'"},
        {{"--score-server", "file:///etc"},
         "pianogame: option '--score-server' needs an http:// or https:// address, not 'file:///etc'"},
        {{"--score-server", "127.0.0.1:8080"},
         "pianogame: option '--score-server' needs an http:// or https:// address, not '127.0.0.1:8080'"},
        {{"--score-server", "http://"},
         "pianogame: option '--score-server' needs an http:// or https:// address, not 'http://'"},
    };
    for (const Case& c : cases) {
        auto r = host::parseOptions(c.args, "/default");
        // The expected message labels the failure, since it identifies the table row better than
        // the arguments would.
        EXPECT_FALSE(r.ok) << c.error;
        EXPECT_EQ(r.error, c.error);
    }
}

TEST(HostScriptTest, ParsesEveryCommand) {
    // Besides the commands, this text covers the layout the parser tolerates: blank lines,
    // whole-line and trailing comments, leading spaces and a carriage return before the newline.
    // Two commands may share a time, as the pairs at 0.5 and at 4 do; only going backwards is an
    // error.
    const std::string text =
        "# a comment line\n"
        "\n"
        "at 0 tap 525 525\n"
        "at 0.5 down 1 10.5 20   # trailing comment\n"
        "at 0.5 move 1 11 -3\n"
        "  at 1 up 1 12 22\r\n"
        "at 2 background\n"
        "at 3 foreground\n"
        "at 4 shot out/menu.png\n"
        "at 4 tree menu.json\n"
        "at 1e1 quit\n";
    auto r = host::parseScript(text, "s.txt");
    ASSERT_TRUE(r.ok) << r.error;
    // Eleven lines less the comment and the blank one leave nine commands.
    ASSERT_EQ(r.commands.size(), 9u);
    const auto& c = r.commands;
    EXPECT_EQ(c[0].op, ScriptOp::Tap);
    EXPECT_EQ(c[0].time, 0.0);
    EXPECT_EQ(c[0].x, 525.0f);
    EXPECT_EQ(c[0].y, 525.0f);
    EXPECT_EQ(c[0].line, 3);
    EXPECT_EQ(c[1].op, ScriptOp::Down);
    EXPECT_EQ(c[1].finger, 1);
    EXPECT_EQ(c[1].x, 10.5f);
    EXPECT_EQ(c[2].op, ScriptOp::Move);
    EXPECT_EQ(c[2].y, -3.0f);
    EXPECT_EQ(c[3].op, ScriptOp::Up);
    // This line ends in a carriage return, which must not become part of the last number.
    EXPECT_EQ(c[3].y, 22.0f);
    EXPECT_EQ(c[4].op, ScriptOp::Background);
    EXPECT_EQ(c[5].op, ScriptOp::Foreground);
    EXPECT_EQ(c[6].op, ScriptOp::Shot);
    EXPECT_EQ(c[6].file, "out/menu.png");
    EXPECT_EQ(c[7].op, ScriptOp::Tree);
    EXPECT_EQ(c[7].file, "menu.json");
    EXPECT_EQ(c[8].op, ScriptOp::Quit);
    // Exponent form is accepted: 1e1 is 10 seconds, which also satisfies the order rule after the
    // commands at 4.
    EXPECT_EQ(c[8].time, 10.0);
    EXPECT_EQ(c[8].line, 11);

    // A script without commands is valid and gives an empty list, so callers cannot take an empty
    // list as a sign of failure.
    auto empty = host::parseScript("# nothing\n\n", "e.txt");
    EXPECT_TRUE(empty.ok);
    EXPECT_TRUE(empty.commands.empty());
}

TEST(HostScriptTest, ParsesKeyMidiAndWheelCommands) {
    auto r = host::parseScript(
        "at 0 key down A\nat 0 key repeat A\nat 0 key down Left  Shift # held\nat 1 key up a\n"
        "at 1 midi on 60 127\nat 1 midi on 0 0\nat 2 midi off 127\nat 2 wheel 640 300 -1.5\n"
        "at 3 midi pedal down\nat 4 midi pedal up\n",
        "s.txt");
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.commands.size(), 10u);
    EXPECT_EQ(r.commands[8].op, ScriptOp::MidiPedal);
    // The pedal has no field of its own: down is stored as velocity 127 and up as 0.
    EXPECT_EQ(r.commands[8].velocity, 127);
    EXPECT_EQ(r.commands[9].velocity, 0);
    const auto& c = r.commands;
    EXPECT_EQ(c[0].op, ScriptOp::KeyDown);
    // Key commands carry the key's name in the file field, the one that shot and tree use for
    // their path.
    EXPECT_EQ(c[0].file, "A");
    EXPECT_EQ(c[1].op, ScriptOp::KeyRepeat);
    // A key name may have several words. The double space in the script shrinks to one and the
    // trailing comment is dropped before the name is looked up.
    EXPECT_EQ(c[2].file, "Left Shift");
    EXPECT_EQ(c[3].op, ScriptOp::KeyUp);
    EXPECT_EQ(c[3].file, "A") << "as SDL spells it";
    EXPECT_EQ(c[4].op, ScriptOp::MidiOn);
    EXPECT_EQ(c[4].note, 60);
    EXPECT_EQ(c[4].velocity, 127);
    // The notes and velocities here include both ends of the range, 0 and 127; the rejection table
    // below tries 128 and -1.
    EXPECT_EQ(c[5].note, 0);
    EXPECT_EQ(c[6].op, ScriptOp::MidiOff);
    EXPECT_EQ(c[6].note, 127);
    EXPECT_EQ(c[7].op, ScriptOp::Wheel);
    EXPECT_EQ(c[7].x, 640.0f);
    EXPECT_EQ(c[7].y, 300.0f);
    // Wheel steps may be negative and fractional, so they are not read as whole notches.
    EXPECT_EQ(c[7].steps, -1.5f);
}

// C's strtod may report a range error for subnormal results as well as for overflow. A parser that
// treated each such report as a failure would refuse these lines.
TEST(HostScriptTest, TakesSubnormalNumbersAndTheFloatRange) {
    auto r = host::parseScript("at 5e-324 tap 1e-310 3.4e38\nat 1 move 0 -3.4e38 2.2250738585072014e-308\n",
                               "s.txt");
    ASSERT_TRUE(r.ok) << r.error;
    // The smallest positive double survives only because time is kept as a double; as a float it
    // would be zero.
    EXPECT_EQ(r.commands[0].time, 5e-324);
    // Coordinates are floats, so 1e-310 is accepted and rounds to zero instead of being an error.
    EXPECT_EQ(r.commands[0].x, 0.0f);
    // Just inside the largest float, about 3.403e38. The next size up, 3.5e38, is refused in
    // RejectsMalformedLinesNamingFileAndLine.
    EXPECT_EQ(r.commands[0].y, 3.4e38f);
    EXPECT_EQ(r.commands[1].x, -3.4e38f);
}

// The limit applies to the quoted piece, not the whole message, and the three dots come on top of
// it. In the first case "at " takes 3 bytes, leaving 77 of the long word. In the last, the digit 4
// and 79 zeros make 80.
TEST(HostScriptTest, ErrorsQuoteAtMost80BytesOfTheLine) {
    // Ten million bytes, so a message that copied the line whole would be unmistakable.
    const std::string huge(10 * 1000 * 1000, 'x');
    struct Case {
        std::string line, error;
    } cases[] = {
        {"at " + huge, "expected \"at T COMMAND ARGS\", got 'at " + huge.substr(0, 77) + "...'"},
        {"at 6 " + huge, "unknown command '" + huge.substr(0, 80) + "...'"},
        {"at 4" + std::string(200, '0') + "e-200 quit",
         "time 4" + std::string(79, '0') + "... is earlier than the line before (5)"},
    };
    // The last case also shows that only the message is shortened, not the number: 4 followed by
    // 200 zeros and e-200 is read in full as 4, which is then found to be earlier than 5.
    for (const Case& c : cases) {
        auto r = host::parseScript("at 5 quit\n" + c.line + "\n", "s.txt");
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, "pianogame: script s.txt line 2: " + c.error);
    }
}

TEST(HostScriptTest, RejectsMalformedLinesNamingFileAndLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Argument counts are checked before values, and "midi off" takes no velocity. Command words
    // are case-sensitive although key names are not. Times must fit the float range even though
    // they are stored as doubles, so 1e39 is refused. In the last case, bytes outside printable
    // ASCII appear as hex escapes, and quotes and backslashes gain a backslash, which keeps the
    // message on one readable line.
    const Case cases[] = {
        {"tap 1 2", "line 1: expected \"at T COMMAND ARGS\", got 'tap 1 2'"},
        {"at 1", "line 1: expected \"at T COMMAND ARGS\", got 'at 1'"},
        {"at x tap 1 2", "line 1: bad time 'x' (seconds, 0 or more)"},
        {"at -1 quit", "line 1: bad time '-1' (seconds, 0 or more)"},
        {"at nan quit", "line 1: bad time 'nan' (seconds, 0 or more)"},
        {"at 2 quit\nat 1 quit", "line 2: time 1 is earlier than the line before (2)"},
        {"\n# c\nat 1 jump 3", "line 3: unknown command 'jump'"},
        {"at 1 TAP 1 2", "line 1: unknown command 'TAP'"},
        {"at 1 tap 1", "line 1: 'tap' needs X Y"},
        {"at 1 tap 1 2 3", "line 1: 'tap' needs X Y"},
        {"at 1 tap one 2", "line 1: bad X 'one'"},
        {"at 1 tap 1 2y", "line 1: bad Y '2y'"},
        {"at 1 down 1 2", "line 1: 'down' needs F X Y"},
        {"at 1 move -1 2 3", "line 1: bad finger '-1' (a number from 0 to 999)"},
        {"at 1 up 1.5 2 3", "line 1: bad finger '1.5' (a number from 0 to 999)"},
        {"at 1 quit now", "line 1: 'quit' takes no arguments"},
        {"at 1 background 2", "line 1: 'background' takes no arguments"},
        {"at 1 shot", "line 1: 'shot' needs one file name"},
        {"at 1 tree a.json b.json", "line 1: 'tree' needs one file name"},
        {"at 1e39 quit", "line 1: bad time '1e39' (seconds, 0 or more)"},
        {"at 1 tap 1e300 2", "line 1: bad X '1e300'"},
        {"at 1 tap 1 -3.5e38", "line 1: bad Y '-3.5e38'"},
        {"at 1 key A", "line 1: 'key' needs down, up or repeat and a key name"},
        {"at 1 key down", "line 1: 'key' needs down, up or repeat and a key name"},
        {"at 1 key down NoSuchKey",
         "line 1: unknown key 'NoSuchKey' (an SDL key name: A, Escape, Space, Left Shift)"},
        {"at 1 key up Left Shoft",
         "line 1: unknown key 'Left Shoft' (an SDL key name: A, Escape, Space, Left Shift)"},
        {"at 1 midi on 60", "line 1: 'midi' needs \"on NOTE VELOCITY\", \"off NOTE\" or \"pedal down|up\""},
        {"at 1 midi off 60 0",
         "line 1: 'midi' needs \"on NOTE VELOCITY\", \"off NOTE\" or \"pedal down|up\""},
        {"at 1 midi pedal half",
         "line 1: 'midi' needs \"on NOTE VELOCITY\", \"off NOTE\" or \"pedal down|up\""},
        {"at 1 midi on 128 1", "line 1: bad MIDI note '128' (0 to 127)"},
        {"at 1 midi on 60 -1", "line 1: bad velocity '-1' (0 to 127)"},
        {"at 1 wheel 640 300", "line 1: 'wheel' needs X Y DY"},
        {"at 1 wheel 640 300 up", "line 1: bad DY 'up' (wheel notches)"},
        {"at 1 wheel x 300 1", "line 1: bad X 'x'"},
        {"at 1 d\xc3\xa9j\x01'\\ 2", "line 1: unknown command 'd\\xc3\\xa9j\\x01\\'\\\\'"},
    };
    for (const Case& c : cases) {
        auto r = host::parseScript(c.text, "s.txt");
        EXPECT_FALSE(r.ok) << c.text;
        // One bad line discards the whole script. In the row with times 2 and 1 the first line is
        // valid, yet its command must not be returned.
        EXPECT_TRUE(r.commands.empty()) << c.text;
        EXPECT_EQ(r.error, std::string("pianogame: script s.txt ") + c.error);
    }
}

TEST(HostScriptTest, LoadsFromAFileAndReportsUnreadableOnes) {
    std::string path = ::testing::TempDir() + "host_script_test.txt";
    {
        // The inner block closes the stream, so the text is on disk before loadScript opens the
        // file.
        std::ofstream out(path);
        out << "at 1 tap 2 3\nat 1 quit\n";
    }
    auto r = host::loadScript(path);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.commands.size(), 2u);
    std::remove(path.c_str());

    auto missing = host::loadScript("/nonexistent/dir/s.txt");
    EXPECT_FALSE(missing.ok);
    // The end of the message is the system's own text for a missing file, so this comparison
    // relies on that wording.
    EXPECT_EQ(missing.error,
              "pianogame: cannot read script '/nonexistent/dir/s.txt': No such file or directory");
    // A directory needs its own case because on Linux it can be opened for reading and fails only
    // when read. Checking the open alone would let it pass as an empty script.
    auto folder = host::loadScript(::testing::TempDir());
    EXPECT_FALSE(folder.ok);
    EXPECT_NE(folder.error.find("not a readable file"), std::string::npos);
}

}  // namespace
