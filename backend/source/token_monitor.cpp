#include "backend/source/token_monitor.h"

#include "backend/source/exceptions.h"
#include "backend/log.h"
#include "pkcs11/exceptions.h"
#include "pkcs11/pkcs11.h"

#include <string>

namespace Backend {

namespace p11 = zorvana::pkcs11;

namespace {

// Compares owners, so a destroyed object's address reused by a new one
// cannot pass for it.
bool isSameObject(const std::weak_ptr<p11::Token>& announced, const std::shared_ptr<p11::Token>& token) {
    return !announced.owner_before(token) && !token.owner_before(announced);
}

}  // namespace

TokenMonitor::TokenMonitor(std::shared_ptr<p11::Pkcs11> module) : module_(std::move(module)) {}

void TokenMonitor::Subscribe(const std::vector<SlotEventHandler>& handlers) {
    for (const auto& handler : handlers) slotEvents_.connect(handler, boost::signals2::at_back);
}

std::function<bool(Types::TokenEvent)> TokenMonitor::getEventHandler() {
    return [this](Types::TokenEvent event) { return PushEvent(event); };
}

void TokenMonitor::Start() {
    interrupted_ = false;
    runningCount_ = 0;
    std::unique_lock slotSetLock(slotSetMutex_);
    // The thread keeps the monitor alive: Stop detaches it without a join.
    monitoringThread_ = std::thread([self = shared_from_this()] { self->TokenMonitoring(); });
    for (const auto& slot : module_->getSlots(true)) {
        const unsigned long slotId = slot->getId();
        slotSet_[slotId] = slot->getToken();
        emit(slotId, Types::TokenEvent::Type::Added);
    }
    // The user interface learns the tokens present now from the token list.
    std::lock_guard queueLock(queueMutex_);
    queue_.clear();
}

void TokenMonitor::Stop() {
    {
        // Set under the queue mutex so a reader between its check and its wait cannot miss it.
        std::lock_guard queueLock(queueMutex_);
        interrupted_ = true;
    }
    queueCondition_.notify_all();
    {
        // Holding the spawn mutex keeps new slot-event threads from starting meanwhile.
        std::lock_guard spawnLock(spawnMutex_);
        for (auto running = runningCount_.load(); running != 0; running = runningCount_.load()) {
            runningCount_.wait(running);
        }
    }
    if (monitoringThread_.joinable()) monitoringThread_.detach();
}

StatusCode TokenMonitor::WaitForTokenEvents(Event& event) {
    std::unique_lock queueLock(queueMutex_);
    queueCondition_.wait(queueLock, [this] { return interrupted_ || !queue_.empty(); });
    if (interrupted_) {
        queueLock.unlock();
        log("Interrupted");
        return StatusCode::TokenManagerInterruptMonitoring;
    }
    event = queue_.front();
    queue_.pop_front();
    queueLock.unlock();
    log("WFTE -- getting event from list");
    return StatusCode::Success;
}

bool TokenMonitor::PushEvent(Types::TokenEvent event) {
    std::lock_guard queueLock(queueMutex_);
    queue_.push_back(event);
    queueCondition_.notify_one();
    return true;
}

void TokenMonitor::TokenMonitoring() noexcept {
    try {
        while (!interrupted_) {
            std::shared_ptr<p11::Slot> slot = module_->waitForSlotEvent();
            log("Token monitoring -- WFSE triggered");
            if (!slot) {
                log("Token monitoring -- Pkcs11::WaitForSlotEvent() failed");
                throw BackendException(StatusCode::TokenError);
            }
            std::lock_guard spawnLock(spawnMutex_);
            if (interrupted_) return;
            std::thread([self = shared_from_this(), slot = std::move(slot)]() mutable {
                self->ProcessSlotEvent(std::move(slot));
            }).detach();
            // Counted before the spawn mutex is released, so Stop sees every started thread.
            ++runningCount_;
        }
    } catch (const p11::CryptokiNotInitializedException&) {
        // The module was finalised: the normal end at shutdown.
    } catch (...) {
        log("Token monitoring -- failed");
    }
}

void TokenMonitor::ProcessSlotEvent(std::shared_ptr<p11::Slot> slot) noexcept {
    log("Token monitoring -- Enter TokenMonitor::ProcessSlotEvent");
    if (interrupted_) {
        log("Token monitoring -- Interrupted");
    } else {
        std::unique_lock slotSetLock(slotSetMutex_);
        try {
            reconcileSlot(*slot);
        } catch (const p11::CryptokiNotInitializedException&) {
            if (interrupted_) log("Interrupted");
        } catch (const p11::WrongAttributeLengthException&) {
            log("Token monitoring -- PkcsException: WrongAttributeLengthException");
        } catch (const p11::WrongAttributeTypeException&) {
            log("Token monitoring -- PkcsException: WrongAttributeTypeException");
        } catch (const BackendException& e) {
            log("Token monitoring -- BackendException: " + std::to_string(e.code()));
        } catch (const p11::Pkcs11Exception& e) {
            log("Token monitoring -- PkcsException: " + std::to_string(e.code()));
        } catch (...) {
            log("Token monitoring -- Something Failed");
        }
    }
    --runningCount_;
    runningCount_.notify_all();
}

// Decides from the slot's state now, not from what the module reported: two
// threads for one change find the set already in step and emit nothing.
void TokenMonitor::reconcileSlot(const p11::Slot& slot) {
    const unsigned long slotId = slot.getId();
    const std::shared_ptr<p11::Token> token = slot.getToken();
    const auto announced = slotSet_.find(slotId);
    if (announced == slotSet_.end()) {
        if (!token) return;
        slotSet_.emplace(slotId, token);
        emit(slotId, Types::TokenEvent::Type::Added);
        return;
    }
    if (token && isSameObject(announced->second, token)) return;
    slotSet_.erase(announced);
    emit(slotId, Types::TokenEvent::Type::Removed);
    if (!token) return;
    // Another token object: the token was replaced between two looks. The
    // old token's id must not pass to the new one, so it leaves first.
    slotSet_.emplace(slotId, token);
    emit(slotId, Types::TokenEvent::Type::Added);
}

void TokenMonitor::emit(unsigned long slotId, Types::TokenEvent::Type type) {
    slotEvents_(SlotEvent{slotId, type});
}

}  // namespace Backend
