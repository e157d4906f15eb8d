// How many tries a token's PIN has left, for the dialogs that report a wrong PIN.
#pragma once

#include "backend/token_types.h"
#include "backend/types.h"

// The User PIN's remaining tries for User, the Admin PIN's for Admin; -1 for
// any other user type and when the token information cannot be read.
int getLeftAttempts(Backend::Types::tid_t tokenId, Backend::Types::Token::UserType userType);
