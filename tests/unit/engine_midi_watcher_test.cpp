// The MIDI port watcher on a fake MIDI system: ports opened at the start and when they appear,
// closed when they vanish with their held notes released, and which messages press and release.
#include <gtest/gtest.h>

#include <deque>
#include <map>

#include "engine/services/midi/midi_watcher.h"

using namespace engine;

namespace {

// The test's side of the MIDI system. The fixture owns it and the backend only refers to it, so a
// test can plug, unplug and queue messages after the watcher has taken the backend.
struct FakeMidi {
    std::vector<std::string> present;
    std::set<std::string> open;
    std::set<std::string> refuse;  // ports that cannot be opened
    std::map<std::string, std::deque<std::vector<unsigned char>>> waiting;
};

class FakeBackend : public MidiBackend {
public:
    explicit FakeBackend(FakeMidi& midi) : midi_(midi) {}
    std::vector<std::string> inputPorts() override { return midi_.present; }
    bool open(const std::string& port) override {
        if (midi_.refuse.count(port)) return false;
        // False as well for a port that is already open, since the insert then adds nothing.
        return midi_.open.insert(port).second;
    }
    void close(const std::string& port) override { midi_.open.erase(port); }
    bool nextMessage(const std::string& port, std::vector<unsigned char>& message) override {
        auto& queue = midi_.waiting[port];
        // A closed port yields nothing even if messages are waiting. False tells the caller that
        // there is nothing more to read for now.
        if (!midi_.open.count(port) || queue.empty()) return false;
        message = queue.front();
        queue.pop_front();
        return true;
    }

private:
    FakeMidi& midi_;
};

struct MidiWatcherTest : ::testing::Test {
    FakeMidi midi;
    std::vector<std::string> events;
    std::unique_ptr<MidiWatcher> watcher;
    void make() {
        MidiWatcher::Sink sink{
            [this](int note, int velocity) {
                events.push_back("on " + std::to_string(note) + " " + std::to_string(velocity));
            },
            [this](int note) { events.push_back("off " + std::to_string(note)); },
            [this](bool down) { events.push_back(down ? "pedal down" : "pedal up"); }};
        watcher = std::make_unique<MidiWatcher>(std::make_unique<FakeBackend>(midi), sink, 1.0);
    }
    void send(const std::string& port, std::vector<unsigned char> message) {
        midi.waiting[port].push_back(message);
    }
};

TEST_F(MidiWatcherTest, OpensThePortsPresentAtTheStartAndThoseThatAppearAtTheNextScan) {
    midi.present = {"Piano", "Pads"};
    make();
    watcher->poll(0.0);
    EXPECT_EQ(midi.open, (std::set<std::string>{"Piano", "Pads"}));
    midi.present.push_back("Later");
    watcher->poll(0.5);  // no scan yet
    EXPECT_FALSE(midi.open.count("Later"));
    watcher->poll(1.0);
    EXPECT_TRUE(midi.open.count("Later"));
}

TEST_F(MidiWatcherTest, APortThatCannotBeOpenedIsTriedAgain) {
    midi.present = {"Busy"};
    midi.refuse = {"Busy"};
    make();
    watcher->poll(0.0);
    EXPECT_TRUE(watcher->openPorts().empty());
    midi.refuse.clear();
    // The refused port was not given up: the next scan finds it present but not open and tries
    // again.
    watcher->poll(1.0);
    EXPECT_EQ(watcher->openPorts(), (std::set<std::string>{"Busy"}));
}

TEST_F(MidiWatcherTest, NoteOnPressesNoteOffOrVelocityZeroReleasesOnAnyChannel) {
    midi.present = {"Piano"};
    make();
    watcher->poll(0.0);
    send("Piano", {0x90, 60, 100});
    send("Piano", {0x93, 64, 1});   // channel 4
    send("Piano", {0x80, 60, 64});  // note-off
    send("Piano", {0x90, 64, 0});   // note-on with velocity 0
    send("Piano", {0x80, 67, 0});   // never pressed: nothing
    send("Piano", {0xB1, 7, 127});  // another controller (volume): nothing
    send("Piano", {0x90, 62});      // cut short: nothing
    watcher->poll(0.1);
    EXPECT_EQ(events, (std::vector<std::string>{"on 60 100", "on 64 1", "off 60", "off 64"}));
}

TEST_F(MidiWatcherTest, APortThatVanishesWhileKeysAreHeldReleasesThemAndOnlyThem) {
    midi.present = {"Piano", "Pads"};
    make();
    watcher->poll(0.0);
    send("Piano", {0x90, 60, 90});
    send("Piano", {0x90, 64, 90});
    send("Piano", {0x80, 64, 0});
    send("Pads", {0x99, 36, 127});
    watcher->poll(0.1);
    // Drops the presses, so that what follows shows only the releases caused by the port going
    // away.
    events.clear();

    midi.present = {"Pads"};
    watcher->poll(1.1);
    // Held notes are kept per port: 64 was already released and 36 is held on the port that stays,
    // so only 60 is let go.
    EXPECT_EQ(events, (std::vector<std::string>{"off 60"}));
    EXPECT_EQ(midi.open, (std::set<std::string>{"Pads"}));

    // Plugged in again: opened afresh, with nothing held.
    midi.present = {"Pads", "Piano"};
    watcher->poll(2.1);
    EXPECT_EQ(midi.open, (std::set<std::string>{"Pads", "Piano"}));
    events.clear();
    watcher.reset();  // the game ends: the pad still held is released
    // Only 36: note 60 was released when its port vanished and is not held again by the reopened
    // one.
    EXPECT_EQ(events, (std::vector<std::string>{"off 36"}));
}

// The sustain pedal (controller 64 on any channel): 64 ... 127 is down, less is up; it is down
// while it is down on any keyboard, and a keyboard that goes away lets its pedal up.
TEST_F(MidiWatcherTest, TheSustainPedalIsDownWhileAnyKeyboardHoldsItDown) {
    midi.present = {"Piano", "Pads"};
    make();
    watcher->poll(0.0);
    send("Piano", {0xB0, 64, 127});
    send("Piano", {0xB0, 64, 100});  // still down: nothing new
    send("Pads", {0xB2, 64, 64});
    send("Piano", {0xB0, 64, 0});  // the other keyboard still holds it
    watcher->poll(0.1);
    EXPECT_EQ(events, (std::vector<std::string>{"pedal down"}));
    midi.present = {"Piano"};
    watcher->poll(1.0);  // the pads went away with their pedal down
    EXPECT_EQ(events, (std::vector<std::string>{"pedal down", "pedal up"}));
    send("Piano", {0xB0, 64, 63});  // up already
    watcher->poll(1.1);
    EXPECT_EQ(events.size(), 2u);
}

}  // namespace
