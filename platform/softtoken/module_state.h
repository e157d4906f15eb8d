// The module's run-time state: slots (one per token file), the token shown in
// each, this application's login state per token, sessions, object handles and
// the slot-event queue. One mutex guards all of it; every entry point holds it.
#pragma once

#include "platform/softtoken/token_data.h"
#include "platform/softtoken/token_store.h"

#include <p11-kit/pkcs11.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zvst {

enum class Login { None, User, Admin };

struct SessionObject {
    CK_SESSION_HANDLE owner = 0;
    AttrMap attrs;
};

struct Slot {
    CK_SLOT_ID id = 0;
    std::string name;
    std::filesystem::path file;
    std::optional<FileStamp> stamp;  // content last applied to this slot

    bool present = false;
    std::uint64_t insertion = 0;
    std::unique_ptr<TokenData> token;  // set while present

    // A removal must be seen before the next insertion shows, so a token
    // replaced between two looks reads as removed, then inserted.
    bool removalUnacked = false;
    bool removalDelivered = false;

    Login login = Login::None;

    std::map<std::uint64_t, CK_OBJECT_HANDLE> handleByUid;
    std::map<CK_OBJECT_HANDLE, std::uint64_t> uidByHandle;
    std::map<CK_OBJECT_HANDLE, SessionObject> sessionObjects;
};

// A digest or signature started by its Init call and ended by the one-part call.
struct ActiveOperation {
    bool active = false;
    CK_MECHANISM_TYPE mechanism = 0;
    CK_OBJECT_HANDLE key = 0;
};

struct Session {
    CK_SLOT_ID slot = 0;
    bool readWrite = false;
    bool removed = false;  // its token went away
    bool findActive = false;
    std::vector<CK_OBJECT_HANDLE> found;
    std::size_t findPos = 0;
    ActiveOperation digest;
    ActiveOperation sign;
};

// An object reached through a handle.
struct ObjectRef {
    AttrMap* attrs = nullptr;
    bool onToken = false;
    bool hwFeature = false;
};

struct Module {
    std::mutex mutex;
    std::condition_variable changed;  // events queued, finalisation, waiters leaving

    bool initialized = false;
    std::uint64_t generation = 0;  // bumped by C_Finalize, ends waits of that run
    int waiters = 0;
    bool waitUsed = false;  // someone consumes slot events through C_WaitForSlotEvent

    std::filesystem::path folder;
    std::map<CK_SLOT_ID, Slot> slots;
    std::deque<CK_SLOT_ID> events;
    std::map<CK_SESSION_HANDLE, Session> sessions;

    // Kept across C_Finalize/C_Initialize so slot ids stay stable per file.
    std::map<std::filesystem::path, CK_SLOT_ID> slotIdByFile;
    CK_SLOT_ID nextSlotId = 1;
    CK_ULONG nextHandle = 1;  // sessions and objects share one counter

    // ---- slot watching (slot_watch.cpp) ----
    void scanAll();
    void refreshSlot(Slot& slot);
    void ackRemovals(bool delivered);
    void ackRemoval(Slot& slot);
    // Takes the next queued event; false when none.
    bool takeEvent(CK_SLOT_ID& slot);

    // ---- lookups (module_state.cpp) ----
    Slot* findSlot(CK_SLOT_ID id);
    // Finds a live session and refreshes its token; CKR_SESSION_HANDLE_INVALID
    // or CKR_DEVICE_REMOVED when unusable.
    CK_RV findSession(CK_SESSION_HANDLE handle, Session*& session, Slot*& slot);
    // Resolves an object handle visible to the session's login state.
    CK_RV findObject(Slot& slot, CK_OBJECT_HANDLE handle, ObjectRef& ref);
    bool privateVisible(const Slot& slot) const;
    void closeSession(CK_SESSION_HANDLE handle);
    std::size_t sessionCount(CK_SLOT_ID slot, bool readWriteOnly) const;

    // Runs a change of the token under the folder lock on fresh data and
    // writes the file when `change` reports it modified the token.
    CK_RV changeToken(Slot& slot, const std::function<CK_RV(TokenData&, bool& modified)>& change);

    // Stores a new object, on the token or as a session object of `handle`.
    CK_RV addObject(CK_SESSION_HANDLE handle, const Session& session, Slot& slot, AttrMap&& created,
                    CK_OBJECT_HANDLE& object);

    // Gives handles to new token objects and drops those of vanished ones.
    void syncHandles(Slot& slot);
    CK_OBJECT_HANDLE newHandle() { return nextHandle++; }
};

Module& module();

// Space-padded copy into a fixed PKCS#11 text field.
void padCopy(unsigned char* field, std::size_t size, const std::string& text);

// Label as reported: an empty label reads as "<no label>".
std::string reportedLabel(const TokenData& token);

}  // namespace zvst
