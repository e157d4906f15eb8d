/*
 * Wraps one session handle: each method forwards to the function list with handle_, strings go as
 * UTF-8 bytes with their byte length, and every failure arrives as a Pkcs11Exception. Searches are
 * bracketed by init and final calls and read in fixed batches; the label is read by a size query
 * and then a fill.
 */
#include "pkcs11/session.h"

#include "pkcs11/scope_guard.h"
#include "pkcs11/text_bytes.h"

#include <algorithm>
#include <array>
#include <exception>
#include <utility>

namespace zorvana::pkcs11 {

using detail::utf8Bytes;

namespace {
constexpr CK_ULONG kFindBatchSize = 32;
}

Session::Session(FunctionList& functions, CK_SLOT_ID slot, CK_FLAGS flags) : functions_(&functions) {
    functions_->C_OpenSession(slot, flags | CKF_SERIAL_SESSION, nullptr, nullptr, &handle_);
}

// Zeroing the source's handle makes its destructor skip the close, so the session is closed only
// once.
Session::Session(Session&& other) noexcept
    : functions_(other.functions_), handle_(std::exchange(other.handle_, 0)) {}

Session::~Session() {
    if (handle_ == 0) return;
    // A removed token or a finalised module fails the close; nothing to do then.
    try {
        functions_->C_CloseSession(handle_);
    } catch (const std::exception&) {
    }
}

void Session::login(std::string_view pin, UserType userType) {
    functions_->C_Login(handle_, static_cast<CK_USER_TYPE>(userType), utf8Bytes(pin), pin.size());
}

void Session::logout() {
    functions_->C_Logout(handle_);
}

void Session::getSessionInfo(CK_SESSION_INFO& info) {
    functions_->C_GetSessionInfo(handle_, &info);
}

CK_STATE Session::getState() {
    CK_SESSION_INFO info{};
    getSessionInfo(info);
    return info.state;
}

void Session::setPin(std::string_view newPin) {
    // The old PIN is sent as null with length 0; only the new one is given.
    functions_->C_SetPIN(handle_, nullptr, 0, utf8Bytes(newPin), newPin.size());
}

void Session::initPin(std::string_view pin) {
    functions_->C_InitPIN(handle_, utf8Bytes(pin), pin.size());
}

void Session::destroyObject(CK_OBJECT_HANDLE object) {
    functions_->C_DestroyObject(handle_, object);
}

void Session::unblockUserPin() {
    functions_->vendorUnblockUserPin(handle_);
}

void Session::setTokenLabel(std::string_view label) {
    functions_->vendorSetTokenLabel(handle_, utf8Bytes(label), label.size());
}

std::string Session::getTokenLabel() {
    CK_ULONG length = 0;
    // A null buffer asks only for the length; the string is then allocated to that size, filled
    // with spaces, and its size is passed as the capacity.
    functions_->vendorGetTokenLabel(handle_, nullptr, &length);
    std::string label(length, ' ');
    length = label.size();
    functions_->vendorGetTokenLabel(handle_, utf8Bytes(label), &length);
    // The module may report a length other than the one it gave first.
    label.resize(length, '\0');
    return label;
}

void Session::forceUserPinChange(CK_ULONG value) {
    // The value is passed through a pointer to this local parameter, so anything the module writes
    // back is dropped on return.
    functions_->vendorSessionOption(handle_, vendor::kSessionOptionForcePinChange, &value);
}

std::vector<Object> Session::findObjects(const Attributes& searchTemplate) {
    std::vector<CK_ATTRIBUTE> array = searchTemplate.toCkAttributes();
    functions_->C_FindObjectsInit(handle_, array.data(), array.size());
    // The search must be ended even when reading it fails, or the session
    // stays busy with it.
    ScopeGuard finish([this] { functions_->C_FindObjectsFinal(handle_); });

    std::vector<Object> objects;
    std::array<CK_OBJECT_HANDLE, kFindBatchSize> batch{};
    for (;;) {
        CK_ULONG count = 0;
        functions_->C_FindObjects(handle_, batch.data(), batch.size(), &count);
        // No handles found means the search is exhausted; otherwise another batch of up to 32 is
        // requested.
        if (count == 0) break;
        count = std::min<CK_ULONG>(count, batch.size());  // never read past the batch
        for (CK_ULONG i = 0; i < count; ++i) objects.emplace_back(*functions_, handle_, batch[i]);
    }
    return objects;
}

}  // namespace zorvana::pkcs11

