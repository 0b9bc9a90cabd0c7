// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the tests look at inside the session: its connection, queue and link, its configuration store, its
// rig-control server. The window itself sees none of these.
#include "configfile.h"
#include "configstore.h"
#include "encoderconnection.h"
#include "encoderlink.h"
#include "encoderprotocol.h"
#include "encoderrequests.h"
#include "encodersession.h"
#include "exchangequeue.h"
#include "operatoractions.h"
#include "rigcommands.h"
#include "rigserver.h"
#include "rigservice.h"
