#pragma once

// The requests and answers of the bound service "Speech" are the service's
// (service/speech/speech_records.h): the page saves the switches as it reads
// them.

#include "service/speech/speech_records.h"

namespace tellam::controller {

using service::SpeechSettings;
using service::SpeechState;

}  // namespace tellam::controller
