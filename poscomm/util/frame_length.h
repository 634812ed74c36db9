#ifndef POSCOMM_UTIL_FRAME_LENGTH_H
#define POSCOMM_UTIL_FRAME_LENGTH_H

// The frame header and its length field moved to framing/frame_header.h;
// this include goes once the last file that names it does.
#include "poscomm/framing/frame_header.h"

#endif
