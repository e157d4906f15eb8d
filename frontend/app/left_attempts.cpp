/*
 * Reads the token information and returns the retry counter of the PIN that belongs to the
 * requested user, logging the error and falling back to -1 when the read throws.
 */
#include "frontend/app/left_attempts.h"

#include "backend/backend_interface.h"
#include "backend/log.h"

#include <cstdint>
#include <exception>

int getLeftAttempts(Backend::Types::tid_t tokenId, Backend::Types::Token::UserType userType)
{
    try {
        const auto token = Backend::getTokenInfo(tokenId);
        switch (userType) {
        case Backend::UserType::User:
            return static_cast<std::int32_t>(token.userRetriesLeft);
        case Backend::UserType::Admin:
            return static_cast<std::int32_t>(token.adminRetriesLeft);
        }
    } catch (const std::exception& e) {
        Backend::log("getLeftAttempts: token information unreadable", e.what());
    }
    // Reached after a caught exception and for a user type that neither case matches.
    return -1;
}
