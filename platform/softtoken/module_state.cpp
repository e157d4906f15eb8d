/*
 * Holds the module's one process-wide state object and the lookups that the PKCS#11 entry points
 * share. These cover slots and sessions, object handles on the token file or among session
 * objects, session close with its logout rule, and the write path for token changes. Token objects
 * carry persistent uids and get handles through the handleByUid/uidByHandle pair. syncHandles
 * rebuilds that pair after each write, so objects that remain keep their handles. changeToken
 * rereads the file under the folder lock before a change and writes it back only when the change
 * reports a modification.
 */
#include "platform/softtoken/module_state.h"

#include <algorithm>
#include <cstring>

namespace zvst {

namespace {
Module* moduleInstance = nullptr;

// Released by the loader's finaliser (on dlclose, or at exit after every
// static destructor has run), not as a C++ static: a host may still call in,
// closing its sessions, from its own exit-time destructors.
__attribute__((destructor)) void releaseModule() {
    delete moduleInstance;
    moduleInstance = nullptr;
}
}  // namespace

Module& module() {
    // The function-local static creates the Module once, thread-safely, and records it in
    // moduleInstance so the loader finaliser can delete it instead of a static destructor.
    static Module* const instance = moduleInstance = new Module;
    return *instance;
}

// Longer text is cut at size with no terminator, and shorter text is space-padded: size 4 and "ab"
// give "ab  ".
void padCopy(unsigned char* field, std::size_t size, const std::string& text) {
    std::memset(field, ' ', size);
    std::memcpy(field, text.data(), std::min(size, text.size()));
}

std::string reportedLabel(const TokenData& token) { return token.label.empty() ? "<no label>" : token.label; }

Slot* Module::findSlot(CK_SLOT_ID id) {
    const auto it = slots.find(id);
    return it == slots.end() ? nullptr : &it->second;
}

// The slot is refreshed from its file before presence is judged, so a token removed since the last
// call reports CKR_DEVICE_REMOVED. A session already marked removed is not refreshed and stays
// unusable even if a token reappears. The output pointers are set even when an error is returned.
CK_RV Module::findSession(CK_SESSION_HANDLE handle, Session*& session, Slot*& slot) {
    const auto it = sessions.find(handle);
    if (it == sessions.end()) return CKR_SESSION_HANDLE_INVALID;
    session = &it->second;
    slot = findSlot(session->slot);
    if (!session->removed && slot) refreshSlot(*slot);
    if (session->removed || !slot || !slot->present) return CKR_DEVICE_REMOVED;
    return CKR_OK;
}

bool Module::privateVisible(const Slot& slot) const {
    // A User whose PIN must be changed sees nothing private until it is.
    return slot.login == Login::User && slot.token && !slot.token->userPinChangePending;
}

// A token handle goes through uidByHandle, then a linear search of the token's objects by uid, so
// a handle whose uid has left the token reads as invalid. Any other handle is looked up among the
// slot's session objects, whichever session owns them. A private object hidden from the current
// login is reported as an invalid handle, not as a login error.
CK_RV Module::findObject(Slot& slot, CK_OBJECT_HANDLE handle, ObjectRef& ref) {
    AttrMap* attrs = nullptr;
    bool onToken = false;
    if (const auto it = slot.uidByHandle.find(handle); it != slot.uidByHandle.end()) {
        for (StoredObject& object : slot.token->objects)
            if (object.uid == it->second) attrs = &object.attrs;
        onToken = true;
    } else if (const auto sit = slot.sessionObjects.find(handle); sit != slot.sessionObjects.end()) {
        attrs = &sit->second.attrs;
    }
    if (!attrs) return CKR_OBJECT_HANDLE_INVALID;
    if (getBool(*attrs, CKA_PRIVATE, false) && !privateVisible(slot)) return CKR_OBJECT_HANDLE_INVALID;
    ref.attrs = attrs;
    ref.onToken = onToken;
    ref.hwFeature = getUlong(*attrs, CKA_CLASS) == CKO_HW_FEATURE;
    return CKR_OK;
}

// Session objects owned by the closed handle go with it. The login is dropped once no session on
// the slot remains that is not flagged removed, so removed sessions never keep a login alive.
void Module::closeSession(CK_SESSION_HANDLE handle) {
    const auto it = sessions.find(handle);
    if (it == sessions.end()) return;
    const CK_SLOT_ID slotId = it->second.slot;
    sessions.erase(it);
    Slot* slot = findSlot(slotId);
    if (!slot) return;
    std::erase_if(slot->sessionObjects, [&](const auto& entry) { return entry.second.owner == handle; });
    // Closing the application's last session on a token logs it out.
    if (sessionCount(slotId, false) == 0) slot->login = Login::None;
}

std::size_t Module::sessionCount(CK_SLOT_ID slot, bool readWriteOnly) const {
    return static_cast<std::size_t>(std::count_if(sessions.begin(), sessions.end(), [&](const auto& entry) {
        const Session& session = entry.second;
        return session.slot == slot && !session.removed && (!readWriteOnly || session.readWrite);
    }));
}

// Walks the token's objects in order, reusing the handle a uid already had and drawing a new one
// from the shared counter otherwise. Uids no longer on the token lose their handles, because
// handleByUid is replaced by the rebuilt map. With no token, both maps end empty.
void Module::syncHandles(Slot& slot) {
    std::map<std::uint64_t, CK_OBJECT_HANDLE> kept;
    slot.uidByHandle.clear();
    if (slot.token) {
        for (const StoredObject& object : slot.token->objects) {
            const auto it = slot.handleByUid.find(object.uid);
            const CK_OBJECT_HANDLE handle = it != slot.handleByUid.end() ? it->second : newHandle();
            kept[object.uid] = handle;
            slot.uidByHandle[handle] = object.uid;
        }
    }
    slot.handleByUid = std::move(kept);
}

// The folder lock spans refresh, change and write. With no modification, the file is untouched and
// the handles are not resynced. If the write or the stamp read throws, the change's own result is
// replaced by CKR_DEVICE_ERROR and syncHandles is skipped. The in-memory token keeps the change
// until the next refresh.
CK_RV Module::changeToken(Slot& slot, const std::function<CK_RV(TokenData&, bool&)>& change) {
    FolderLock lock(folder);
    refreshSlot(slot);
    if (!slot.present) return CKR_DEVICE_REMOVED;
    bool modified = false;
    const CK_RV rv = change(*slot.token, modified);
    if (modified) {
        try {
            writeTokenFile(slot.file, *slot.token);
            slot.stamp = stampOf(slot.file);
        } catch (const std::exception&) {
            // A stamp no file has: the next look reloads what the file holds.
            slot.stamp = FileStamp{};
            return CKR_DEVICE_ERROR;
        }
        syncHandles(slot);
    }
    return rv;
}

}  // namespace zvst
