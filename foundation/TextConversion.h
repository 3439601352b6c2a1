#pragma once
// Every text conversion shared by the whole system, by topic:
//   Utf16Text.h    UTF-8 <-> UTF-16
//   Base64Hex.h    base64 and hexadecimal codecs, raw byte helpers
//   NumberText.h   numbers <-> text in the classic conventions
//   CaseAndTrim.h  trimming, splitting, shortening, one-line texts, ASCII case
// Include the topic's header where only one is needed.

#include "foundation/Base64Hex.h"
#include "foundation/CaseAndTrim.h"
#include "foundation/NumberText.h"
#include "foundation/Utf16Text.h"
