#pragma once

// The helpers are public; this name stays for the files that include it.
#include "tv_db/text.hpp"
