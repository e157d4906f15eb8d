// The backend as the user interface sees it: free functions only. Every
// failure leaves them as a class derived from BackendInterfaceException
// (exceptions.h); any function may be called from any thread.
#pragma once

#include "backend/exceptions.h"
#include "backend/format_params.h"
#include "backend/object_id.h"
#include "backend/object_import_manager.h"
#include "backend/object_types.h"
#include "backend/token_types.h"
#include "backend/types.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace Backend {

// Start and stop. initBackend reports a missing PC/SC service or token
// module by their own classes and every other start-up failure as
// NotInitializedException.
void initBackend();
void deinitBackend();

// The present tokens, ascending.
std::vector<Types::tid_t> getTokenList();
// Blocks for the next token event; TokenManagerInterruptMonitoringException
// once the backend is stopped.
Types::TokenEvent waitForTokenEvent();

// One token.
Types::Token getTokenInfo(Types::tid_t tid);
Types::Token::AccessLevel getAccessLevel(Types::tid_t tid);
void login(Types::tid_t tid, UserType userType, std::string_view pin);
void logout(Types::tid_t tid);
void changePin(Types::tid_t tid, UserType userType, std::string_view newPin);
void unblockUserPin(Types::tid_t tid);
void setTokenLabel(Types::tid_t tid, std::string_view label);
std::optional<Types::PinPoliciesInfo> getPinPoliciesInfo(Types::tid_t tid);
// The three below need the Admin logged in.
void setPinPolicies(Types::tid_t tid, const Types::PinPoliciesInfo& policies);
void forceUserPinChange(Types::tid_t tid);
std::optional<Types::TouchSettings> getTouchSettings(Types::tid_t tid);
void setTouchSettings(Types::tid_t tid, const Types::TouchSettings& settings);

// Control mode, kept in the per-user settings file while it is to be restored.
bool isGodMode();
bool isGodModeRestored();
void setGodModeRestored(bool restore);
void enableGodMode(std::string_view password);
void disableGodMode();
// The password that guards control mode lives only in memory, empty at start.
bool hasSettingsPassword();
void changeSettingsPassword(std::string_view oldPassword, std::string_view newPassword);

// A token's certificates and key pairs. Once the backend is stopping, these
// calls (and import runs) fail with NotInitializedException; the stop waits
// for those already running.
std::vector<Types::oid_t> getObjectList(Types::tid_t tid);
Types::Object getObjectInfo(Types::oid_t oid);
// Needs the User logged in to this token, which must hold the object.
Types::ObjectInfoEx getObjectInfoEx(Types::tid_t tid, Types::oid_t oid);
void deleteObject(Types::oid_t oid);
// Format 0 DER, 1 PEM; `text` is not used.
void exportObject(Types::oid_t oid, const std::filesystem::path& path, unsigned format, std::string_view text);

void formatToken(Types::tid_t tid, const FormatParams& params);
// Reads the token's information and objects again, unless a User PIN change is pending.
void updateToken(Types::tid_t tid);

// Checks nothing: the first run of the manager finds what is wrong.
std::shared_ptr<ObjectImportManager> createObjectImportManager(Types::tid_t tid, const std::filesystem::path& path);
// Whether the token holds objects of a provider kind that cannot be listed here.
bool hasForeignObjects(int providerType, Types::tid_t tid);

}  // namespace Backend
