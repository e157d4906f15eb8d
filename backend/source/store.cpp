/*
 * Keeps per-token facts under two levels of locking. The store-wide shared mutex guards the
 * structure of every map, and each token's own mutex guards reading and writing that token's
 * facts. readFact and writeFact wrap the single-fact getters and setters; every other method takes
 * only the store lock, exclusively. Serial and reader name count a token as present through
 * serials_, while slot id and validity use slotIds_.
 */
#include "backend/source/store.h"

#include "backend/source/exceptions.h"

#include <mutex>
#include <stdexcept>

namespace Backend {

// Reads one fact of a token present in `presence`, under the Store lock
// (shared) and then the token's own lock (shared).
template <typename Map, typename Read>
auto Store::readFact(const Map& presence, Types::tid_t tid, Read read) const {
    std::shared_lock storeLock(storeMutex_);
    if (!presence.contains(tid)) throw BackendException(StatusCode::TokenNotPresent);
    std::shared_lock tokenLock(tokenMutexes_.at(tid));
    return read();
}

// The Store lock stays exclusive while a table is written: inserting changes
// the map structure that readers of other tokens traverse.
template <typename Write>
void Store::writeFact(Types::tid_t tid, Write write) {
    std::unique_lock storeLock(storeMutex_);
    // operator[] creates the token's lock on its first write of any fact, and that entry is what
    // makes the token appear in getTokenIds.
    std::unique_lock tokenLock(tokenMutexes_[tid]);
    write();
}

std::uint64_t Store::getSerial(Types::tid_t tid) const {
    return readFact(serials_, tid, [&] { return serials_.at(tid); });
}

std::string Store::getReaderName(Types::tid_t tid) const {
    return readFact(serials_, tid, [&] { return readerNames_.at(tid); });
}

CK_SLOT_ID Store::getSlotId(Types::tid_t tid) const {
    return readFact(slotIds_, tid, [&] { return slotIds_.at(tid); });
}

bool Store::isValid(Types::tid_t tid) const {
    return readFact(slotIds_, tid, [&] { return !invalidTokens_.contains(tid); });
}

std::vector<Types::tid_t> Store::getTokenIds() const {
    // The ids come out ascending because std::map iterates in key order.
    std::unique_lock storeLock(storeMutex_);
    std::vector<Types::tid_t> ids;
    ids.reserve(tokenMutexes_.size());
    for (const auto& entry : tokenMutexes_) ids.push_back(entry.first);
    return ids;
}

void Store::setSerial(Types::tid_t tid, std::uint64_t serial) {
    writeFact(tid, [&] { serials_[tid] = serial; });
}

void Store::setReaderName(Types::tid_t tid, const std::string& readerName) {
    writeFact(tid, [&] { readerNames_[tid] = readerName; });
}

void Store::setSlotId(Types::tid_t tid, CK_SLOT_ID slotId) {
    writeFact(tid, [&] { slotIds_[tid] = slotId; });
}

void Store::markInvalid(Types::tid_t tid) {
    std::unique_lock storeLock(storeMutex_);
    // A token without a slot id is silently left unmarked.
    if (!slotIds_.contains(tid)) return;
    std::unique_lock tokenLock(tokenMutexes_.at(tid));
    invalidTokens_.insert(tid);
}

// The token's mutex can be erased here because every holder of a token lock also holds the store
// lock, which is now held exclusively. Reader names and PIN records are not touched.
void Store::removeToken(Types::tid_t tid) {
    std::unique_lock storeLock(storeMutex_);
    serials_.erase(tid);
    slotIds_.erase(tid);
    invalidTokens_.erase(tid);
    tokenMutexes_.erase(tid);
}

bool Store::hasPinRecord(Types::tid_t tid) const {
    std::unique_lock storeLock(storeMutex_);
    return pinRecords_.contains(tid);
}

void Store::removePinRecord(Types::tid_t tid) {
    std::unique_lock storeLock(storeMutex_);
    if (const auto entry = pinRecords_.find(tid); entry != pinRecords_.end()) {
        // If the map held the last reference, the weak pointers handed out can no longer be
        // locked; a caller that has already locked one keeps the record alive until it lets go.
        entry->second.reset();
        pinRecords_.erase(entry);
    }
}

std::weak_ptr<PinRecord> Store::createPinRecord(Types::tid_t tid) {
    std::unique_lock storeLock(storeMutex_);
    auto record = std::make_shared<PinRecord>();
    // Assigning drops any earlier record, whose weak pointers expire once no one else holds it.
    pinRecords_[tid] = record;
    return record;
}

std::weak_ptr<PinRecord> Store::getPinRecord(Types::tid_t tid) const {
    std::unique_lock storeLock(storeMutex_);
    // at() throws std::out_of_range for a token without a record. The returned pointer expires
    // when the record is removed or replaced.
    return pinRecords_.at(tid);
}

void Store::setPin(Types::tid_t tid, UserType type, std::string_view pin) {
    std::unique_lock storeLock(storeMutex_);
    pinRecords_.at(tid)->setPin(type, pin);
}

}  // namespace Backend
