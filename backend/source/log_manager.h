// Held by the Application beside the other components; it has no part in
// logging (see log.h), which needs no state.
#pragma once

class LogManager {};
