// Objects: create, destroy, read and write attributes, find with templates.
#include "platform/softtoken/api.h"
#include "platform/softtoken/object_rules.h"

#include <algorithm>
#include <cstring>

using namespace zvst;

namespace {

// Only a User login is blocked by a pending PIN change; Admin and no login pass. slot.token must
// be set.
bool pinChangePending(const Slot& slot) { return slot.login == Login::User && slot.token->userPinChangePending; }

StoredObject* storedByUid(TokenData& token, std::uint64_t uid) {
    for (StoredObject& object : token.objects)
        if (object.uid == uid) return &object;
    return nullptr;
}

// Size charged against token memory: the sum of value lengths only. Values of 4, 32 and 0 bytes
// give 36.
std::uint64_t objectSize(const AttrMap& attrs) {
    std::uint64_t size = 0;
    for (const auto& [type, value] : attrs) size += value.size();
    return size;
}

// Fills one template entry the way C_GetAttributeValue defines it.
CK_RV readAttribute(const AttrMap& object, CK_ATTRIBUTE& attr) {
    // Checks run in order: sensitive, then missing, then a size query with null pValue, then too
    // short a buffer. Each failure sets ulValueLen to CK_UNAVAILABLE_INFORMATION.
    if (isSensitive(object, attr.type)) {
        attr.ulValueLen = CK_UNAVAILABLE_INFORMATION;
        return CKR_ATTRIBUTE_SENSITIVE;
    }
    const auto it = object.find(attr.type);
    if (it == object.end()) {
        attr.ulValueLen = CK_UNAVAILABLE_INFORMATION;
        return CKR_ATTRIBUTE_TYPE_INVALID;
    }
    const Bytes& value = it->second;
    if (!attr.pValue) {
        attr.ulValueLen = value.size();
        return CKR_OK;
    }
    if (attr.ulValueLen < value.size()) {
        attr.ulValueLen = CK_UNAVAILABLE_INFORMATION;
        return CKR_BUFFER_TOO_SMALL;
    }
    // An empty value skips memcpy, so a zero-length attribute never touches pValue.
    if (!value.empty()) std::memcpy(attr.pValue, value.data(), value.size());
    attr.ulValueLen = value.size();
    return CKR_OK;
}

}  // namespace

// Checks run in order: a token object needs a read-write session, a pending User PIN change blocks
// any object, and a private object needs a User login, so an Admin gets CKR_USER_NOT_LOGGED_IN.
// Session objects are stored with the creating session as owner and never touch the file.
CK_RV Module::addObject(CK_SESSION_HANDLE handle, const Session& session, Slot& slot, AttrMap&& created,
                        CK_OBJECT_HANDLE& object) {
    const bool onToken = getBool(created, CKA_TOKEN, false);
    if (onToken && !session.readWrite) return CKR_SESSION_READ_ONLY;
    if (pinChangePending(slot)) return CKR_PIN_EXPIRED;
    if (getBool(created, CKA_PRIVATE, false) && slot.login != Login::User) return CKR_USER_NOT_LOGGED_IN;
    if (!onToken) {
        const CK_OBJECT_HANDLE newHandle = this->newHandle();
        slot.sessionObjects[newHandle] = SessionObject{handle, std::move(created)};
        object = newHandle;
        return CKR_OK;
    }
    std::uint64_t uid = 0;
    // The memory check runs on data just reread from the file, and a uid is taken only after it
    // passes. For example, usedMemory 900 plus a 200-byte object against totalMemory 1000 returns
    // CKR_DEVICE_MEMORY with no uid taken. The handle exists only after syncHandles runs on a
    // successful write, hence the lookup on success only.
    const CK_RV rv = changeToken(slot, [&](TokenData& token, bool& modified) -> CK_RV {
        if (token.usedMemory() + objectSize(created) > token.totalMemory) return CKR_DEVICE_MEMORY;
        uid = token.nextUid++;
        token.objects.push_back(StoredObject{uid, std::move(created)});
        modified = true;
        return CKR_OK;
    });
    if (rv == CKR_OK) object = slot.handleByUid.at(uid);
    return rv;
}

extern "C" {

ZVST_EXPORT CK_RV C_CreateObject(CK_SESSION_HANDLE handle, CK_ATTRIBUTE_PTR attrs, CK_ULONG count,
                                 CK_OBJECT_HANDLE_PTR object) {
    return withSession("C_CreateObject", handle, [&](Module& mod, Session& session, Slot& slot) -> CK_RV {
        if (!object) return CKR_ARGUMENTS_BAD;
        AttrMap created;
        // Template errors from buildObject come before any session, PIN or login rule.
        if (const CK_RV rv = buildObject(attrs, count, created); rv != CKR_OK) return rv;
        return mod.addObject(handle, session, slot, std::move(created), *object);
    });
}

ZVST_EXPORT CK_RV C_DestroyObject(CK_SESSION_HANDLE handle, CK_OBJECT_HANDLE objectHandle) {
    return withSession("C_DestroyObject", handle, [&](Module& mod, Session& session, Slot& slot) -> CK_RV {
        ObjectRef ref;
        if (const CK_RV rv = mod.findObject(slot, objectHandle, ref); rv != CKR_OK) return rv;
        // Hardware-feature objects and objects with CKA_DESTROYABLE false are refused before the
        // session and PIN checks. An absent CKA_DESTROYABLE counts as true.
        if (ref.hwFeature || !getBool(*ref.attrs, CKA_DESTROYABLE, true)) return CKR_ACTION_PROHIBITED;
        if (ref.onToken && !session.readWrite) return CKR_SESSION_READ_ONLY;
        if (pinChangePending(slot)) return CKR_PIN_EXPIRED;
        if (!ref.onToken) {
            slot.sessionObjects.erase(objectHandle);
            return CKR_OK;
        }
        // The uid is read before the change, because syncHandles drops this handle once the object
        // is gone. If the reread file no longer holds the uid, the result is
        // CKR_OBJECT_HANDLE_INVALID.
        const std::uint64_t uid = slot.uidByHandle.at(objectHandle);
        return mod.changeToken(slot, [&](TokenData& token, bool& modified) -> CK_RV {
            const auto it = std::find_if(token.objects.begin(), token.objects.end(),
                                         [&](const StoredObject& stored) { return stored.uid == uid; });
            if (it == token.objects.end()) return CKR_OBJECT_HANDLE_INVALID;
            token.objects.erase(it);
            modified = true;
            return CKR_OK;
        });
    });
}

ZVST_EXPORT CK_RV C_GetAttributeValue(CK_SESSION_HANDLE handle, CK_OBJECT_HANDLE objectHandle, CK_ATTRIBUTE_PTR attrs,
                                      CK_ULONG count) {
    return withSession("C_GetAttributeValue", handle, [&](Module& mod, Session&, Slot& slot) -> CK_RV {
        if (!attrs && count != 0) return CKR_ARGUMENTS_BAD;
        ObjectRef ref;
        if (const CK_RV rv = mod.findObject(slot, objectHandle, ref); rv != CKR_OK) return rv;
        CK_RV result = CKR_OK;
        // Every entry is processed even after a failure, so later entries still get their sizes or
        // values. The first non-OK code is the one returned.
        for (CK_ULONG i = 0; i < count; ++i) {
            const CK_RV rv = readAttribute(*ref.attrs, attrs[i]);
            if (result == CKR_OK) result = rv;
        }
        return result;
    });
}

ZVST_EXPORT CK_RV C_SetAttributeValue(CK_SESSION_HANDLE handle, CK_OBJECT_HANDLE objectHandle, CK_ATTRIBUTE_PTR attrs,
                                      CK_ULONG count) {
    return withSession("C_SetAttributeValue", handle, [&](Module& mod, Session& session, Slot& slot) -> CK_RV {
        AttrMap update;
        // The template is converted before the handle is resolved, so a malformed template is
        // reported ahead of a bad handle.
        if (const CK_RV rv = templateToMap(attrs, count, update); rv != CKR_OK) return rv;
        ObjectRef ref;
        if (const CK_RV rv = mod.findObject(slot, objectHandle, ref); rv != CKR_OK) return rv;
        if (ref.onToken && !session.readWrite) return CKR_SESSION_READ_ONLY;
        // Token settings kept in hardware features belong to the Admin.
        if (ref.hwFeature && slot.login != Login::Admin) return CKR_USER_NOT_LOGGED_IN;
        if (pinChangePending(slot)) return CKR_PIN_EXPIRED;
        if (const CK_RV rv = checkUpdate(*ref.attrs, update); rv != CKR_OK) return rv;
        const auto apply = [&](AttrMap& target) {
            for (auto& [type, value] : update) target[type] = value;
        };
        // Session objects are updated in place with no memory limit.
        if (!ref.onToken) {
            apply(*ref.attrs);
            return CKR_OK;
        }
        const std::uint64_t uid = slot.uidByHandle.at(objectHandle);
        return mod.changeToken(slot, [&](TokenData& token, bool& modified) -> CK_RV {
            StoredObject* stored = storedByUid(token, uid);
            if (!stored) return CKR_OBJECT_HANDLE_INVALID;
            // checkUpdate runs again on the stored attributes just reread, since the file may
            // differ from the view checked before.
            if (const CK_RV rv = checkUpdate(stored->attrs, update); rv != CKR_OK) return rv;
            const std::uint64_t before = objectSize(stored->attrs);
            // The update goes into a copy, so a memory failure leaves the stored object unchanged.
            // For example, usedMemory 1000 with the object going from 100 to 150 bytes gives 1050,
            // which exceeds a totalMemory of 1020. Hardware-feature objects skip the limit.
            AttrMap changed = stored->attrs;
            apply(changed);
            if (!ref.hwFeature && token.usedMemory() - before + objectSize(changed) > token.totalMemory)
                return CKR_DEVICE_MEMORY;
            stored->attrs = std::move(changed);
            modified = true;
            return CKR_OK;
        });
    });
}

ZVST_EXPORT CK_RV C_FindObjectsInit(CK_SESSION_HANDLE handle, CK_ATTRIBUTE_PTR attrs, CK_ULONG count) {
    return withSession("C_FindObjectsInit", handle, [&](Module& mod, Session& session, Slot& slot) -> CK_RV {
        if (session.findActive) return CKR_OPERATION_ACTIVE;
        AttrMap wanted;
        if (const CK_RV rv = templateToMap(attrs, count, wanted); rv != CKR_OK) {
            // A template may ask for values no object can have; it just finds nothing.
            if (rv != CKR_ATTRIBUTE_VALUE_INVALID && rv != CKR_TEMPLATE_INCONSISTENT) return rv;
            wanted.clear();
            session.found.clear();
            session.findPos = 0;
            session.findActive = true;
            return CKR_OK;
        }
        session.found.clear();
        // Results are fixed at init: token objects in file order, then every session's objects on
        // the slot by handle. Each passes through findObject, so private objects hidden from the
        // current login are left out.
        const auto consider = [&](CK_OBJECT_HANDLE objectHandle) {
            ObjectRef ref;
            if (mod.findObject(slot, objectHandle, ref) == CKR_OK && matchesTemplate(*ref.attrs, wanted))
                session.found.push_back(objectHandle);
        };
        // at() relies on every token object having a handle, which syncHandles ensures after each
        // write.
        for (const StoredObject& object : slot.token->objects) consider(slot.handleByUid.at(object.uid));
        for (const auto& [objectHandle, object] : slot.sessionObjects) consider(objectHandle);
        session.findPos = 0;
        session.findActive = true;
        return CKR_OK;
    });
}

// Hands out at most maxCount handles per call from findPos onward. Once the results run out, count
// is 0 and the search stays active until C_FindObjectsFinal. A maxCount of zero may come with a
// null found.
ZVST_EXPORT CK_RV C_FindObjects(CK_SESSION_HANDLE handle, CK_OBJECT_HANDLE_PTR found, CK_ULONG maxCount,
                                CK_ULONG_PTR count) {
    return withSession("C_FindObjects", handle, [&](Module&, Session& session, Slot&) -> CK_RV {
        if (!count || (!found && maxCount != 0)) return CKR_ARGUMENTS_BAD;
        if (!session.findActive) return CKR_OPERATION_NOT_INITIALIZED;
        CK_ULONG n = 0;
        while (n < maxCount && session.findPos < session.found.size()) found[n++] = session.found[session.findPos++];
        *count = n;
        return CKR_OK;
    });
}

ZVST_EXPORT CK_RV C_FindObjectsFinal(CK_SESSION_HANDLE handle) {
    return withSession("C_FindObjectsFinal", handle, [&](Module&, Session& session, Slot&) -> CK_RV {
        if (!session.findActive) return CKR_OPERATION_NOT_INITIALIZED;
        // Clearing the flag lets the session start a new C_FindObjectsInit, which refuses while a
        // search is active.
        session.findActive = false;
        session.found.clear();
        session.findPos = 0;
        return CKR_OK;
    });
}

}  // extern "C"
