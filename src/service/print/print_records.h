#pragma once

// The receipt printer's settings, the printers and the test print as the
// settings window reads and sends them, declared once: the settings are saved
// as they are read, and the test print is taken as the page sends it.

#include <cstdint>
#include <string>

#include "infra/validator/schema.h"

namespace tellam::service {

struct PrintSettings {
    bool Enabled = false;
    std::string Printer;
    int64_t PaperWidth = 58;
    bool OnRecharge = true;
    bool OnCheckout = true;
    bool Supported = true;  // always true in answers; ignored when saving

    bool operator==(const PrintSettings&) const = default;

    static constexpr auto Schema() {
        using R = PrintSettings;
        namespace v = infra::validator;
        return v::Record<R>("PrintSettings", v::Field("Enabled", &R::Enabled, "enabled"),
                            v::Field("Printer", &R::Printer, "printer", "max=255", "打印机"),
                            v::Field("PaperWidth", &R::PaperWidth, "paperWidth", "required,oneof=58 80", "纸宽"),
                            v::Field("OnRecharge", &R::OnRecharge, "onRecharge"),
                            v::Field("OnCheckout", &R::OnCheckout, "onCheckout"),
                            v::Field("Supported", &R::Supported, "supported"));
    }
};

struct PrinterInfo {
    std::string Name;
    bool IsDefault = false;

    bool operator==(const PrinterInfo&) const = default;

    static constexpr auto Schema() {
        using R = PrinterInfo;
        namespace v = infra::validator;
        return v::Record<R>("PrinterInfo", v::Field("Name", &R::Name, "name"),
                            v::Field("IsDefault", &R::IsDefault, "isDefault"));
    }
};

struct PrintTestRequest {
    std::string Printer;
    int64_t PaperWidth = 0;

    static constexpr auto Schema() {
        using R = PrintTestRequest;
        namespace v = infra::validator;
        return v::Record<R>("PrintTestRequest", v::Field("Printer", &R::Printer, "printer", "required,max=255", "打印机"),
                            v::Field("PaperWidth", &R::PaperWidth, "paperWidth", "required,oneof=58 80", "纸宽"));
    }
};

}  // namespace tellam::service
