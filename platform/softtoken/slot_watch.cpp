// Watching the state folder: token files appearing, tokens inserted, removed
// or replaced (by the tool, from another process) become slot events.
#include "platform/softtoken/module_state.h"

#include <algorithm>

namespace zvst {
namespace {

// Adds the slot id only if it is not already queued, so several changes before a take give one
// event; it wakes every waiter on changed even when nothing was added.
void queueEvent(Module& mod, CK_SLOT_ID id) {
    if (std::find(mod.events.begin(), mod.events.end(), id) == mod.events.end()) mod.events.push_back(id);
    mod.changed.notify_all();
}

// Sessions on the slot are kept but marked removed, with any running search ended. Setting
// removalUnacked and clearing removalDelivered makes refreshSlot hold back a later insertion until
// ackRemoval clears the flag.
void removeToken(Module& mod, Slot& slot) {
    for (auto& [handle, session] : mod.sessions) {
        if (session.slot != slot.id) continue;
        session.removed = true;
        session.findActive = false;
        session.found.clear();
    }
    slot.sessionObjects.clear();
    slot.handleByUid.clear();
    slot.uidByHandle.clear();
    slot.login = Login::None;
    slot.token.reset();
    slot.present = false;
    slot.removalUnacked = true;
    slot.removalDelivered = false;
    queueEvent(mod, slot.id);
}

// The insertion number is copied before data is moved into the new TokenData. A new token starts
// logged out.
void insertToken(Module& mod, Slot& slot, TokenData data) {
    slot.insertion = data.insertion;
    slot.token = std::make_unique<TokenData>(std::move(data));
    slot.present = true;
    slot.login = Login::None;
    mod.syncHandles(slot);
    queueEvent(mod, slot.id);
}

}  // namespace

// Each file path gets a slot id the first time it is seen, and slotIdByFile keeps it for good. A
// file deleted and made again gets its old id back, and nextSlotId moves only for new paths. Every
// known slot is refreshed, including one whose file is gone: its stamp becomes nullopt and its
// token is removed.
void Module::scanAll() {
    for (const std::string& name : listTokenNames(folder)) {
        const std::filesystem::path file = tokenFile(folder, name);
        auto [it, added] = slotIdByFile.try_emplace(file, nextSlotId);
        if (added) ++nextSlotId;
        if (slots.count(it->second)) continue;
        Slot& slot = slots[it->second];
        slot.id = it->second;
        slot.name = name;
        slot.file = file;
    }
    for (auto& [id, slot] : slots) refreshSlot(slot);
}

void Module::refreshSlot(Slot& slot) {
    const std::optional<FileStamp> stamp = stampOf(slot.file);
    // While a removal is not yet acknowledged, the file is read again even when its stamp is
    // unchanged, so a held insertion appears once the acknowledgement comes.
    const bool insertionHeld = !slot.present && slot.removalUnacked;
    if (stamp == slot.stamp && !insertionHeld) return;

    std::optional<TokenData> data;
    if (stamp) {
        try {
            data = readTokenFile(slot.file);
        } catch (const std::exception&) {
            // An unreadable file is a slot without a token.
        }
    }
    // A missing file, an unreadable file and a file marked not inserted all mean no token.
    const bool nowPresent = data && data->inserted;

    if (slot.present) {
        // The same insertion number means the same token was rewritten. Data is replaced in place,
        // login and sessions stay, and syncHandles maps the objects by uid. A different number is
        // a removal followed by an insertion.
        if (nowPresent && data->insertion == slot.insertion) {
            slot.token = std::make_unique<TokenData>(std::move(*data));
            syncHandles(slot);
            slot.stamp = stamp;
            return;
        }
        removeToken(*this, slot);
    }
    // The stamp is not recorded here, so the next refresh reads the file again and inserts the
    // token.
    if (nowPresent && slot.removalUnacked) return;  // shown once the removal was seen
    slot.stamp = stamp;
    if (nowPresent) insertToken(*this, slot, std::move(*data));
}

void Module::ackRemoval(Slot& slot) {
    // Without an event consumer any look counts; with one, the event must
    // have been taken first.
    if (slot.removalUnacked && !slot.present && (!waitUsed || slot.removalDelivered)) slot.removalUnacked = false;
}

// With deliveredOnly set, only slots whose removal event was already taken are acknowledged.
void Module::ackRemovals(bool deliveredOnly) {
    for (auto& [id, slot] : slots)
        if (!deliveredOnly || slot.removalDelivered) ackRemoval(slot);
}

// Events come out first in, first out. Taking the event of a slot that has no token marks its
// removal as delivered, which ackRemoval requires once waitUsed is set.
bool Module::takeEvent(CK_SLOT_ID& id) {
    if (events.empty()) return false;
    id = events.front();
    events.pop_front();
    if (Slot* slot = findSlot(id); slot && !slot->present) slot->removalDelivered = true;
    return true;
}

}  // namespace zvst
