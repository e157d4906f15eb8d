// The backend's registry of per-token facts, keyed by token id. One Store
// exists per process; components see it through the interfaces they need.
#pragma once

#include "backend/source/store_interfaces.h"

#include <map>
#include <set>
#include <shared_mutex>

namespace Backend {

// Lock order: the Store lock, then at most one token lock. A caller holding
// a PIN record's lock may call in; the Store never takes a record's lock.
class Store final : public StoreSerialReader,
                    public StoreReaderNameReader,
                    public StoreSlotIdReader,
                    public TokenStoreWriter,
                    public TokenListReader,
                    public TokenPinStore {
public:
    Store() = default;
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    std::uint64_t getSerial(Types::tid_t tid) const override;
    std::string getReaderName(Types::tid_t tid) const override;
    CK_SLOT_ID getSlotId(Types::tid_t tid) const override;
    bool isValid(Types::tid_t tid) const override;
    std::vector<Types::tid_t> getTokenIds() const override;

    void setSerial(Types::tid_t tid, std::uint64_t serial) override;
    void setReaderName(Types::tid_t tid, const std::string& readerName) override;
    void setSlotId(Types::tid_t tid, CK_SLOT_ID slotId) override;
    void markInvalid(Types::tid_t tid) override;
    void removeToken(Types::tid_t tid) override;

    bool hasPinRecord(Types::tid_t tid) const override;
    void removePinRecord(Types::tid_t tid) override;
    std::weak_ptr<PinRecord> createPinRecord(Types::tid_t tid) override;
    std::weak_ptr<PinRecord> getPinRecord(Types::tid_t tid) const override;
    void setPin(Types::tid_t tid, UserType type, std::string_view pin) override;

private:
    template <typename Map, typename Read>
    auto readFact(const Map& presence, Types::tid_t tid, Read read) const;
    template <typename Write>
    void writeFact(Types::tid_t tid, Write write);

    mutable std::shared_mutex storeMutex_;
    // The keys are the present tokens; each token has its own lock.
    mutable std::map<Types::tid_t, std::shared_mutex> tokenMutexes_;
    std::map<Types::tid_t, std::uint64_t> serials_;
    std::map<Types::tid_t, std::string> readerNames_;
    std::map<Types::tid_t, CK_SLOT_ID> slotIds_;
    std::set<Types::tid_t> invalidTokens_;
    // Declared last so the records, and their PINs, are destroyed first.
    std::map<Types::tid_t, std::shared_ptr<PinRecord>> pinRecords_;
};

}  // namespace Backend
