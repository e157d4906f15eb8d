/*
 * Checks that PinRecord caches a PIN with its user type, refuses to report either once cleared,
 * and leaves no copy behind in its own bytes or in any heap block it releases after clear,
 * replacement or destruction. Each record is placement-constructed in a zeroed stack array, so the
 * tests can scan the object's bytes even after its destructor has run. An observer on the wiping
 * allocator copies every block it releases, and the tests then search those copies for the PIN.
 * The last test traces how wipeMemory draws words and tails from its per-thread generator.
 */
#include "backend/source/pin_record.h"

#include "backend/source/exceptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

using Backend::PinRecord;
using Backend::UserType;

namespace {

// Copies of every block the wiping allocator releases while a ReleasedBlocks lives.
std::vector<std::string> releasedBlocks;

void recordReleasedBlock(const void* block, std::size_t size) {
    releasedBlocks.emplace_back(static_cast<const char*>(block), size);
}

// While one lives, every block the wiping allocator releases is copied into releasedBlocks; the
// destructor removes the observer, so later tests do not keep appending to the shared vector.
struct ReleasedBlocks {
    ReleasedBlocks() {
        releasedBlocks.clear();
        Backend::setWipedBlockObserver(recordReleasedBlock);
    }
    ~ReleasedBlocks() { Backend::setWipedBlockObserver(nullptr); }
    bool anyContains(const std::string& text) const {
        return std::any_of(releasedBlocks.begin(), releasedBlocks.end(),
                           [&](const std::string& block) { return block.find(text) != std::string::npos; });
    }
};

bool bytesContain(const unsigned char* bytes, std::size_t size, const std::string& text) {
    return std::search(bytes, bytes + size, text.begin(), text.end()) != bytes + size;
}

// PINs of every length class: inside the string's in-object buffer, at its
// edge, and on the heap. Four characters at least, so random wipe bytes
// cannot match by chance.
class BackendPinRecordWipe : public testing::TestWithParam<std::size_t> {
protected:
    // Cycles through 23 consecutive characters starting at first, so length 4 from 'a' gives
    // "abcd" and no character goes past 'a' + 22.
    std::string pinOfLength(char first) const {
        std::string pin;
        for (std::size_t i = 0; i < GetParam(); ++i) pin += static_cast<char>(first + i % 23);
        return pin;
    }
};

}  // namespace

TEST(BackendPinRecord, CachesClearsAndReplacesThePin) {
    PinRecord record;
    EXPECT_FALSE(record.hasPin());
    std::unique_lock lock(record.mutex());
    record.setPin(UserType::Admin, "87654321");
    EXPECT_TRUE(record.hasPin());
    EXPECT_EQ(record.pin(), "87654321");
    EXPECT_EQ(record.userType(), UserType::Admin);

    record.clear();
    EXPECT_FALSE(record.hasPin());
    // The unary plus turns each captureless lambda into a plain function pointer, so both share
    // one type in the braced list; once the PIN is cleared, each call must throw code 13.
    for (auto call : {+[](PinRecord& r) { r.pin(); }, +[](PinRecord& r) { r.userType(); }}) {
        try {
            call(record);
            ADD_FAILURE() << "no exception without a cached PIN";
        } catch (const Backend::BackendException& e) {
            EXPECT_EQ(e.code(), 13);
        }
    }

    record.setPin(UserType::User, "12345678");
    EXPECT_EQ(record.pin(), "12345678");
    EXPECT_EQ(record.userType(), UserType::User);
    // Storing the PIN the record already holds must not wipe the source first.
    record.setPin(UserType::Admin, record.pin());
    EXPECT_EQ(record.pin(), "12345678");
}

TEST_P(BackendPinRecordWipe, ClearAndDestructionLeaveNoCopyInTheRecordOrItsBlocks) {
    const std::string pin = pinOfLength('a');
    ReleasedBlocks released;
    alignas(PinRecord) std::array<unsigned char, sizeof(PinRecord)> storage{};
    auto* record = new (storage.data()) PinRecord;

    record->setPin(UserType::User, pin);
    // Keeps the address of the string's characters, so the test can read that memory after clear
    // and see that it was overwritten.
    const char* text = record->pin().data();
    record->clear();
    EXPECT_NE(std::string(text, pin.size()), pin) << "the buffer still holds the PIN after clear";
    EXPECT_FALSE(bytesContain(storage.data(), storage.size(), pin)) << "the record object holds the PIN";

    record->setPin(UserType::User, pin);
    record->~PinRecord();
    EXPECT_FALSE(bytesContain(storage.data(), storage.size(), pin)) << "the released record holds the PIN";
    EXPECT_FALSE(released.anyContains(pin)) << "a released block holds the PIN";
    // At least one block went through the observer, so the check above did not pass merely because
    // nothing was recorded.
    EXPECT_FALSE(releasedBlocks.empty());
}

TEST_P(BackendPinRecordWipe, ReplacedPinsAreWipedBeforeTheirStorageIsReleased) {
    const std::string oldPin = pinOfLength('A');
    ReleasedBlocks released;
    alignas(PinRecord) std::array<unsigned char, sizeof(PinRecord)> storage{};
    auto* record = new (storage.data()) PinRecord;
    record->setPin(UserType::Admin, oldPin);
    // Each replacement also checks that the first PIN stays absent from the object's bytes and
    // from every block released so far.
    for (const std::string next : {"0000", "a much longer replacement PIN than any other in here"}) {
        record->setPin(UserType::User, next);
        EXPECT_EQ(record->pin(), next);
        EXPECT_FALSE(bytesContain(storage.data(), storage.size(), oldPin));
        EXPECT_FALSE(released.anyContains(oldPin));
    }
    record->~PinRecord();
}

INSTANTIATE_TEST_SUITE_P(PinLengths, BackendPinRecordWipe, testing::Values(4, 8, 15, 16, 31, 64, 300));

TEST(BackendWipeMemory, FullWordsRestartFromTheThreadGeneratorAndTailsAdvanceIt) {
    // On a thread of its own, so the generator starts fresh.
    std::thread([] {
        std::array<std::uint64_t, 2> first{}, second{}, afterTail{};
        std::array<unsigned char, 13> odd{};
        Backend::wipeMemory(first.data(), 16);
        Backend::wipeMemory(second.data(), 8);
        EXPECT_EQ(second[0], first[0]) << "a whole-word wipe advanced the generator";
        EXPECT_NE(first[0], first[1]);

        // Word wipes restart from the thread's generator without advancing it, so the 8-byte wipe
        // repeated the first word of the 16-byte one; a tail shorter than a word takes the next
        // value and advances the generator by one. So 13 bytes are word one followed by its first
        // 5 bytes, and the next word wipe yields what was the second word.
        Backend::wipeMemory(odd.data(), odd.size());
        EXPECT_EQ(std::memcmp(odd.data(), &first[0], 8), 0);
        // The tail is the generator's own next value: the same one the copy started with.
        EXPECT_EQ(std::memcmp(odd.data() + 8, &first[0], 5), 0);
        Backend::wipeMemory(afterTail.data(), 8);
        EXPECT_EQ(afterTail[0], first[1]) << "the tail did not advance the generator by one";

        Backend::wipeMemory(nullptr, 0);
    }).join();
}
