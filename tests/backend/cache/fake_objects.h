// Providers and a parser that stand in where the object cache must see a
// second provider (no CryptoPro CSP here), a provider that fails or blocks,
// or calls counted. Object bodies are texts: "cert:NAME:KEY" is a
// certificate of key KEY, "spki:KEY" a key pair alone, "bad" does not decode.
#pragma once

#include "backend/source/exceptions.h"
#include "backend/source/parser/object_parser_interface.h"
#include "backend/source/providers/provider.h"

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace cache_test {

using Backend::Bytes;
using Backend::ProviderObject;
using ObjectType = Backend::Types::Object::ObjectType;

// Converts one char per byte in each direction, so a body turned into bytes and back is unchanged.
inline Bytes bytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

inline std::string text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

class FakeParser : public Backend::ObjectParserInterface {
public:
    // Keeps the object's type and provider types and puts the body text in unchanged, so a
    // looked-up object shows the exact body that was stored.
    Backend::Types::Object parse(Backend::ObjectBytes object, const std::set<int>& providerTypes) override {
        return {object.type, providerTypes, text(object.body)};
    }
    void exportToFile(const std::filesystem::path&, int, Backend::ObjectBytes, std::string_view) override {}
    // Returns everything after the last colon. cert:A:k and spki:k both give k, so a certificate
    // and a key pair match on KEY. A body with no colon gives itself, since npos + 1 is 0, and bad
    // throws InternalError.
    Bytes publicKey(Backend::ObjectBytes object) override {
        const std::string body = text(object.body);
        if (body == "bad") throw Backend::BackendException(Backend::StatusCode::InternalError);
        return bytes(body.substr(body.rfind(':') + 1));
    }
    int keyAlgorithm(Backend::ObjectBytes) override { return Backend::OtherKeyAlgorithm; }
};

// Holds objects per token; writes change them, so reloads see the writes.
class FakeProvider : public Backend::ReadWriteProvider {
public:
    explicit FakeProvider(Backend::ProviderType type) : type_(type) {}

    Backend::ProviderType getProviderType() const override { return type_; }

    // Seeds a token's objects directly, recording no call and issuing no id.
    void put(Backend::Types::tid_t tid, ObjectType type, const std::string& body) {
        std::lock_guard lock(mutex_);
        stored_[tid].push_back({bytes(body), type});
    }

    // Records the call and the PIN, then runs onGetObjects with the lock released so a test can
    // hold the load there. failLoads is checked only after that. Every answer issues fresh ids, so
    // a reload returns ids above the previous ones.
    std::vector<ProviderObject> getObjects(Backend::Types::tid_t tid, std::string_view pin) override {
        {
            std::lock_guard lock(mutex_);
            calls_.push_back("getObjects");
            pins_.emplace_back(pin);
        }
        if (onGetObjects) onGetObjects(tid);
        std::lock_guard lock(mutex_);
        if (failLoads) throw std::runtime_error("provider does not answer");
        std::vector<ProviderObject> objects;
        for (const Held& held : stored_[tid]) objects.push_back({held.body, held.type, issue(tid, held.body)});
        return objects;
    }

    Backend::Types::ObjectInfoEx getObjectInfoEx(Backend::Types::tid_t, Backend::ProviderObjectId id,
                                                 std::string_view) override {
        // Always reports NotExtractable with both optional parts empty.
        record("getObjectInfoEx " + std::to_string(id));
        return {Backend::Types::ObjectInfoEx::State::NotExtractable, std::nullopt, std::nullopt};
    }
    std::optional<Backend::CspContainerInfo> getCspContainerInfo(Backend::ProviderObjectId, int) override { return {}; }

    // bodies_.at throws std::out_of_range for an id this provider never issued.
    void deleteObject(Backend::Types::tid_t tid, Backend::ProviderObjectId id, std::string_view) override {
        std::lock_guard lock(mutex_);
        calls_.push_back("deleteObject " + bodies_.at(id));
        // The first stored copy: an overwrite writes the new one after it.
        auto& objects = stored_[tid];
        const auto found = std::find_if(objects.begin(), objects.end(),
                                        [&](const auto& object) { return text(object.body) == bodies_.at(id); });
        if (found != objects.end()) objects.erase(found);
    }
    ProviderObject importKeyPair(Backend::Types::tid_t tid, const Backend::ImportData& data, std::string_view,
                                 bool) override {
        // The call is recorded before failWrites is checked, so a refused write still shows in
        // calls().
        std::lock_guard lock(mutex_);
        calls_.push_back("importKeyPair " + text(data.certificate));
        if (failWrites) throw std::runtime_error("token refuses");
        stored_[tid].push_back({data.certificate, ObjectType::CertificateWithKey});
        return {data.certificate, ObjectType::CertificateWithKey, issue(tid, data.certificate)};
    }
    ProviderObject writeCertificate(Backend::Types::tid_t tid, const Bytes& certificate, Backend::ProviderObjectId id,
                                    bool, std::string_view) override {
        std::lock_guard lock(mutex_);
        // Every stored copy with the old id's body is replaced by one new certificate, which keeps
        // the old id.
        calls_.push_back("writeCertificate " + text(certificate) + " to " + bodies_.at(id));
        auto& objects = stored_[tid];
        std::erase_if(objects, [&](const auto& object) { return text(object.body) == bodies_.at(id); });
        objects.push_back({certificate, ObjectType::CertificateWithKey});
        return {certificate, ObjectType::CertificateWithKey, id};
    }
    ProviderObject importCertificate(Backend::Types::tid_t tid, const Bytes& certificate, std::string_view,
                                     bool) override {
        std::lock_guard lock(mutex_);
        calls_.push_back("importCertificate " + text(certificate));
        stored_[tid].push_back({certificate, ObjectType::Certificate});
        return {certificate, ObjectType::Certificate, issue(tid, certificate)};
    }

    // Returns copies taken under the lock, so tests can read them while loads run on other
    // threads.
    std::vector<std::string> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    std::vector<std::string> pins() const {
        std::lock_guard lock(mutex_);
        return pins_;
    }

    // Runs inside getObjects before it answers, outside the provider's lock.
    std::function<void(Backend::Types::tid_t)> onGetObjects;
    // failLoads makes getObjects throw after its hook has run. failWrites affects importKeyPair
    // only.
    bool failLoads = false;
    bool failWrites = false;

private:
    // Every caller already holds mutex_. Each call maps a new, higher id to the body text.
    Backend::ProviderObjectId issue(Backend::Types::tid_t, const Bytes& body) {
        bodies_[nextId_] = text(body);
        return nextId_++;
    }
    // Takes the lock itself, so it is only for calls made without mutex_ held.
    void record(const std::string& call) {
        std::lock_guard lock(mutex_);
        calls_.push_back(call);
    }

    Backend::ProviderType type_;
    mutable std::mutex mutex_;
    struct Held {
        Bytes body;
        ObjectType type;
    };
    std::map<Backend::Types::tid_t, std::vector<Held>> stored_;
    std::map<Backend::ProviderObjectId, std::string> bodies_;
    // Declared after type_, so type_ is set first. Ids start at 100 times the provider type's
    // value, which keeps the ids of two providers apart as long as each issues fewer than 100.
    Backend::ProviderObjectId nextId_ = 100 * static_cast<int>(type_);
    std::vector<std::string> calls_;
    std::vector<std::string> pins_;
};

// A gate that loads wait at until the test opens it.
class Gate {
public:
    // Counts the arrival and wakes waitForArrivals before it blocks. Once the gate is open, later
    // arrivals pass straight through, since it never closes again.
    void arrive() {
        std::unique_lock lock(mutex_);
        ++arrived_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return open_; });
    }
    // Counts every arrival since construction, including those already let through.
    void waitForArrivals(int count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return arrived_ >= count; });
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    bool isOpen() const {
        std::lock_guard lock(mutex_);
        return open_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int arrived_ = 0;
    bool open_ = false;
};

}  // namespace cache_test
