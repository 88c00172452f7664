/*
 * Builds two groups of printing parts. The first serves receipts and messages: one CUPS spooler is
 * shared by the receipt printer and the settings service, and the Print controller sits on top of
 * both. The second serves documents: the print store gives the document processor its cache
 * directory, and the print service joins the processor with the executor. Store details, the
 * current user and the clipboard are passed as functions and not as values, so they are read at
 * the time of use and not when the parts are built.
 */
#include "app/wire_print.h"

#include <algorithm>

#include "app/wire_admin.h"
#include "app/wire_core.h"
#include "app/wire_host.h"
#include "app/wire_times_cards.h"
#include "base/text.h"
#include "controller/events.h"
#include "controller/print/print_controller.h"
#include "infra/config/keys.h"
#include "infra/docproc/document.h"
#include "infra/docproc/processor.h"
#include "infra/pagewell/client.h"
#include "infra/printjob/printjob.h"
#include "infra/printkit/printkit.h"
#include "infra/printstore/printstore.h"
#include "platform/shell/app.h"
#include "platform/spooler/cups_spooler.h"
#include "platform/spooler/spooler.h"
#include "service/message/checkout_message.h"
#include "service/print/print_settings_service.h"
#include "service/receipt/receipt_printer.h"
#include "service/store/store_service.h"
#include "service/timescard/times_card_service.h"

namespace tellam::app {

namespace {

// The count-card texts and receipts read the live card and its uses so far
// through the count-card service.
Result<service::TimesCardSource> TimesCards(Container& c) {
    // Both functions below share ownership of the card service, so the source stays usable after
    // this call returns.
    auto cards = TL_TRY(c.Area<TimesCardsArea>().CardService());
    service::TimesCardSource s;
    s.GetByID = [cards](uint64_t id) { return cards->GetByID(id); };
    s.UsedTotals = [cards](const std::vector<uint64_t>& ids) -> Result<std::map<uint64_t, int64_t>> {
        auto usage = TL_TRY(cards->Usage(ids));
        std::map<uint64_t, int64_t> out;
        // Only the total is kept: a usage entry for card 7 with a Total of 3 becomes 7 -> 3. A
        // card that Usage leaves out is left out here too, so a reader of the map must allow for a
        // missing id.
        for (const auto& [id, u] : usage) out[id] = u.Total;
        return out;
    };
    return s;
}

}  // namespace

Result<std::shared_ptr<platform::spooler::Spooler>> PrintArea::Spooler() {
    return spooler_.Get(c_.TraceLog(), "spooler.CupsSpooler", []() -> Result<std::shared_ptr<platform::spooler::Spooler>> {
        // The slot keeps this one object, so the receipt printer and the print settings work with
        // the same spooler.
        return std::make_shared<platform::spooler::CupsSpooler>();
    });
}

Result<std::shared_ptr<service::ReceiptPrinter>> PrintArea::ReceiptPrinter() {
    return receipts_.Get(c_.TraceLog(), "ReceiptPrinter", [this]() -> Result<std::shared_ptr<service::ReceiptPrinter>> {
        CoreArea& core = c_.Area<CoreArea>();
        auto config = TL_TRY(core.Config());
        auto log = TL_TRY(core.Logger());
        auto stores = TL_TRY(c_.Area<AdminArea>().StoreService());
        auto session = TL_TRY(core.Session());
        auto spooler = TL_TRY(Spooler());
        auto cards = TL_TRY(TimesCards(c_));
        // The store is read anew whenever the function runs, so a changed name or address needs no
        // new printer. A failed read goes to the printer and does not fail this build.
        return std::make_shared<service::ReceiptPrinter>(
            config, log, [stores] { return stores->Get(); },
            [session] {
                // Finds the name of whoever is logged in at that moment. Without a session it is
                // empty. The trimmed nickname wins, and one made of blanks counts as missing:
                // nickname "  " with username " till1 " gives "till1".
                auto s = session->Current();
                if (!s) return std::string();
                auto name = base::TrimSpace(s->Nickname);
                return name.empty() ? base::TrimSpace(s->Username) : name;
            },
            std::move(cards), spooler, controller::BroadcastTo(c_.Area<HostArea>().Events()), c_.Clock(),
            service::ReceiptPrinter::Options{});
    });
}

Result<std::shared_ptr<service::CheckoutMessage>> PrintArea::CheckoutMessage() {
    return message_.Get(c_.TraceLog(), "CheckoutMessage", [this]() -> Result<std::shared_ptr<service::CheckoutMessage>> {
        CoreArea& core = c_.Area<CoreArea>();
        auto config = TL_TRY(core.Config());
        auto log = TL_TRY(core.Logger());
        auto stores = TL_TRY(c_.Area<AdminArea>().StoreService());
        auto cards = TL_TRY(TimesCards(c_));
        HostArea& host = c_.Area<HostArea>();
        return std::make_shared<service::CheckoutMessage>(
            config, log, [stores] { return stores->Get(); }, std::move(cards), c_.Clock(),
            [&host]() -> platform::shell::Clipboard* {
                // The shell is asked for at each use, as it may not exist yet when the message
                // part is built. Until it does the answer is null, which the receiver must expect.
                // The host area is captured by reference and has to outlive this object.
                auto app = host.Shell();
                return app ? &app->GetClipboard() : nullptr;
            });
    });
}

Result<std::shared_ptr<service::PrintSettingsService>> PrintArea::Settings() {
    return settings_.Get(c_.TraceLog(), "PrintSettingsService",
                         [this]() -> Result<std::shared_ptr<service::PrintSettingsService>> {
                             CoreArea& core = c_.Area<CoreArea>();
                             auto config = TL_TRY(core.Config());
                             auto stores = TL_TRY(c_.Area<AdminArea>().StoreService());
                             auto log = TL_TRY(core.Logger());
                             auto spooler = TL_TRY(Spooler());
                             // The braces fill the fields by position, so the values must keep the
                             // order in which the receiving type declares them.
                             return service::NewPrintSettingsService(
                                 {config, log, spooler, [stores] { return stores->Get(); }, &c_.Clock()});
                         });
}

Result<std::shared_ptr<controller::PrintController>> PrintArea::Controller() {
    return controller_.Get(
        c_.TraceLog(), "Print", [this]() -> Result<std::shared_ptr<controller::PrintController>> {
            auto settings = TL_TRY(Settings());
            auto guard = TL_TRY(c_.Area<AdminArea>().Guard());
            auto validator = TL_TRY(c_.Area<CoreArea>().Validator());
            // The controller gets the same receipt printer as other callers, so what it prints
            // joins the one receipt queue.
            auto receipts = TL_TRY(ReceiptPrinter());
            return std::make_shared<controller::PrintController>(settings, guard, validator, receipts);
        });
}

controller::ServiceProvider PrintArea::PrintProvider() {
    return controller::ProvideService<controller::PrintController>(
        "Print", [this] { return Controller(); }, controller::BindPrint);
}

Result<std::shared_ptr<infra::printstore::Store>> PrintArea::PrintStore() {
    return printStore_.Get(c_.TraceLog(), "printstore.New", []() -> Result<std::shared_ptr<infra::printstore::Store>> {
        // New hands the store over by value inside a Result. It is moved into a shared pointer so
        // that the slot and the users of the store hold one object.
        auto store = TL_TRY(Named("printstore.New", infra::printstore::Store::New()));
        return std::make_shared<infra::printstore::Store>(std::move(store));
    });
}

Result<std::shared_ptr<infra::docproc::Processor>> PrintArea::DocProcessor() {
    return docs_.Get(c_.TraceLog(), "newDocProcessor", [this]() -> Result<std::shared_ptr<infra::docproc::Processor>> {
        namespace keys = infra::config::keys;
        namespace docproc = infra::docproc;
        auto config = TL_TRY(c_.Area<CoreArea>().Config());
        // Needed for its root directory, under which the office cache is placed, so a store that
        // can't be made also stops the processor.
        auto store = TL_TRY(PrintStore());
        auto seconds = config->Get(keys::PrintJobOfficeTimeoutSeconds);
        // Zero or a negative setting falls back to one minute: -5 becomes 60, while 90 stays 90.
        // No upper limit is set here.
        if (seconds <= 0) seconds = 60;
        // The limit is applied before the cast, so a large setting can't wrap when it is narrowed
        // to int: -3 becomes 0 and 5,000,000 becomes 1,000,000.
        auto clamp = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, 0, 1'000'000)); };
        // The size and page limits, the timeout and the engine preference are read once, as the
        // processor is built, and the slot then keeps it; a later change of these settings does
        // not reach it. The converter client is given the config itself.
        return docproc::New(clamp(config->Get(keys::PrintJobMaxFileSizeMB)), clamp(config->Get(keys::PrintJobMaxPages)), 0,
                            {docproc::WithConverter(infra::pagewell::NewClient(config)),
                             docproc::WithOfficeCacheDir(store->Root() / ".cache" / "office"),
                             docproc::WithOfficeTimeout(std::chrono::seconds(seconds)),
                             docproc::WithOfficeEnginePreference(config->Get(keys::PrintJobOfficeEngine)),
                             docproc::WithClock(c_.Clock())});
    });
}

Result<std::shared_ptr<infra::printjob::Executor>> PrintArea::PrintExecutor() {
    return printExec_.Get(c_.TraceLog(), "newPrintExecutor", [this]() -> Result<std::shared_ptr<infra::printjob::Executor>> {
        auto config = TL_TRY(c_.Area<CoreArea>().Config());
        return infra::printjob::New(config);
    });
}

Result<std::shared_ptr<infra::printkit::Service>> PrintArea::PrintService() {
    return printService_.Get(c_.TraceLog(), "printkit.New", [this]() -> Result<std::shared_ptr<infra::printkit::Service>> {
        // The processor is built before the executor, and a failure of either one ends the build
        // before the service is made.
        auto docs = TL_TRY(DocProcessor());
        auto exec = TL_TRY(PrintExecutor());
        auto log = TL_TRY(c_.Area<CoreArea>().Logger());
        infra::printkit::Service::Options opts;
        // The options hold the clock by address, so the container has to outlive the print
        // service.
        opts.clock = &c_.Clock();
        return std::make_shared<infra::printkit::Service>(docs, exec, log, opts);
    });
}

}  // namespace tellam::app
