/*
 * Plain records that AboutService::About fills and the validator's encoder turns into JSON. Each
 * record's Schema ties a member to its JSON key, and AboutResponse nests the other three beside
 * the changelog entries. A new member therefore needs a Schema entry as well as a value in About.
 */
#pragma once

// What the About page shows of the program and the machine, declared once.

#include <cstdint>
#include <string>
#include <vector>

#include "infra/changelog/changelog.h"
#include "infra/validator/schema.h"

namespace tellam::service {

// About fills this record by position, so the order of the members is part of the contract:
// swapping two strings would still compile and show the wrong text.
struct AboutProduct {
    std::string Name;
    std::string Description;
    std::string Version;
    std::string BuildMode;

    static constexpr auto Schema() {
        using R = AboutProduct;
        namespace v = infra::validator;
        return v::Record<R>("AboutProduct", v::Field("Name", &R::Name, "name"),
                            v::Field("Description", &R::Description, "description"),
                            v::Field("Version", &R::Version, "version"), v::Field("BuildMode", &R::BuildMode, "buildMode"));
    }
};

// Filled by position too, in the order declared here; Platform and Arch are fixed texts, the rest
// is read from the host.
struct AboutRuntime {
    std::string OSName;
    std::string OSVersion;
    std::string Platform;
    std::string Arch;
    std::string CPUModel;
    // Taken from the logical processor count, so it can exceed the number of physical cores.
    int64_t CPUCores = 0;
    uint64_t MemoryTotal = 0;
    // Empty when the configuration folder is unknown.
    std::string DataDir;
    std::string LogFile;

    static constexpr auto Schema() {
        using R = AboutRuntime;
        namespace v = infra::validator;
        return v::Record<R>("AboutRuntime", v::Field("OSName", &R::OSName, "osName"),
                            v::Field("OSVersion", &R::OSVersion, "osVersion"), v::Field("Platform", &R::Platform, "platform"),
                            v::Field("Arch", &R::Arch, "arch"), v::Field("CPUModel", &R::CPUModel, "cpuModel"),
                            v::Field("CPUCores", &R::CPUCores, "cpuCores"),
                            v::Field("MemoryTotal", &R::MemoryTotal, "memoryTotal"),
                            v::Field("DataDir", &R::DataDir, "dataDir"), v::Field("LogFile", &R::LogFile, "logFile"));
    }
};

// How this copy's users reach support (build settings; empty: not given).
struct AboutSupport {
    // These five are also assigned by position from the build settings, so keep their order in
    // step with About.
    std::string Phone;
    std::string Email;
    std::string Hours;
    std::string Website;
    std::string Help;

    static constexpr auto Schema() {
        using R = AboutSupport;
        namespace v = infra::validator;
        return v::Record<R>("AboutSupport", v::Field("Phone", &R::Phone, "phone"), v::Field("Email", &R::Email, "email"),
                            v::Field("Hours", &R::Hours, "hours"), v::Field("Website", &R::Website, "website"),
                            v::Field("Help", &R::Help, "help"));
    }
};

struct AboutResponse {
    AboutProduct Product;
    AboutRuntime Runtime;
    // Empty when the built-in notes could not be parsed; it still encodes as a JSON array, not as
    // null.
    std::vector<infra::changelog::Entry> Changelog;
    AboutSupport Support;

    static constexpr auto Schema() {
        using R = AboutResponse;
        namespace v = infra::validator;
        return v::Record<R>("AboutResponse", v::Field("Product", &R::Product, "product"),
                            v::Field("Runtime", &R::Runtime, "runtime"), v::Field("Changelog", &R::Changelog, "changelog"),
                            v::Field("Support", &R::Support, "support"));
    }
};

}  // namespace tellam::service
