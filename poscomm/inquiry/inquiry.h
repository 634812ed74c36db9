#ifndef POSCOMM_INQUIRY_INQUIRY_H
#define POSCOMM_INQUIRY_INQUIRY_H

// The KOI and VFT messages: the KOI campaign inquiry (request and answer),
// the VFT plan inquiry (request and answer), the VFT sale / reversal / "66"
// request and its answer, and the checks their requests share.

#include "poscomm/inquiry/field_checks.h"
#include "poscomm/inquiry/koi_inquiry_request.h"
#include "poscomm/inquiry/koi_inquiry_response.h"
#include "poscomm/inquiry/vft_inquiry_request.h"
#include "poscomm/inquiry/vft_inquiry_response.h"
#include "poscomm/inquiry/vft_sale_request.h"
#include "poscomm/inquiry/vft_sale_response.h"

#endif
