// The part runtime library, all of it: a part includes this and says `using namespace partlib;`.
#pragma once

#include "partlib/entries.h"
#include "partlib/fader.h"
#include "partlib/memory.h"
#include "partlib/pcx.h"
#include "partlib/runerror.h"
#include "partlib/screen.h"
