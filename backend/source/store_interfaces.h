// The narrow views of the token store that each component is given: a
// component holds a shared pointer to just the interface it needs.
#pragma once

#include "backend/source/pin_record.h"
#include "backend/types.h"

#include <p11-kit/pkcs11.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Backend {

class StoreSerialReader {
public:
    // BackendException(TokenNotPresent) for a token without a serial number.
    virtual std::uint64_t getSerial(Types::tid_t tid) const = 0;
    virtual ~StoreSerialReader() = default;
};

class StoreReaderNameReader {
public:
    virtual ~StoreReaderNameReader() = default;
    // BackendException(TokenNotPresent) for a token without a serial number;
    // std::out_of_range when the serial is known but no reader name is.
    virtual std::string getReaderName(Types::tid_t tid) const = 0;
};

class StoreSlotIdReader {
public:
    // BackendException(TokenNotPresent) for a token without a slot id.
    virtual CK_SLOT_ID getSlotId(Types::tid_t tid) const = 0;
    virtual ~StoreSlotIdReader() = default;
};

class StoreSerialWriter {
public:
    virtual void setSerial(Types::tid_t tid, std::uint64_t serial) = 0;
    virtual ~StoreSerialWriter() = default;
};

class StoreReaderNameWriter {
public:
    virtual ~StoreReaderNameWriter() = default;
    virtual void setReaderName(Types::tid_t tid, const std::string& readerName) = 0;
};

class StoreSlotIdWriter {
public:
    virtual void setSlotId(Types::tid_t tid, CK_SLOT_ID slotId) = 0;
    virtual ~StoreSlotIdWriter() = default;
};

class InvalidTokenStore {
public:
    // BackendException(TokenNotPresent) for a token without a slot id.
    virtual bool isValid(Types::tid_t tid) const = 0;
    // Does nothing for a token without a slot id.
    virtual void markInvalid(Types::tid_t tid) = 0;
    virtual ~InvalidTokenStore() = default;
};

class TokenStoreWriter : public StoreSerialWriter,
                         public StoreReaderNameWriter,
                         public StoreSlotIdWriter,
                         public InvalidTokenStore {
public:
    // Forgets the token's serial number, slot id and invalid mark; its reader
    // name and PIN record stay.
    virtual void removeToken(Types::tid_t tid) = 0;
};

class TokenListReader {
public:
    // The present tokens, valid or not, ascending.
    virtual std::vector<Types::tid_t> getTokenIds() const = 0;
    virtual ~TokenListReader() = default;
};

class TokenPinStore {
public:
    virtual ~TokenPinStore() = default;
    virtual bool hasPinRecord(Types::tid_t tid) const = 0;
    virtual void removePinRecord(Types::tid_t tid) = 0;
    // The caller holds the record's lock exclusively; std::out_of_range when
    // the token has no record.
    virtual void setPin(Types::tid_t tid, UserType type, std::string_view pin) = 0;
    // Replaces any older record with a new empty one.
    virtual std::weak_ptr<PinRecord> createPinRecord(Types::tid_t tid) = 0;
    // std::out_of_range when the token has no record.
    virtual std::weak_ptr<PinRecord> getPinRecord(Types::tid_t tid) const = 0;
};

}  // namespace Backend
