#pragma once

// The parts of controller::PageTypes, one unit each, so that no one unit
// instantiates the TypeScript writer for every record of the program.

#include "infra/validator/typescript.h"

namespace tellam::controller {

void AddAccountTypes(infra::validator::TypeScriptTypes& ts);
void AddSalesTypes(infra::validator::TypeScriptTypes& ts);
void AddServiceTypes(infra::validator::TypeScriptTypes& ts);

}  // namespace tellam::controller
