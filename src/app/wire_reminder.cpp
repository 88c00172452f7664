/*
 * Sets up the background reminders: a manager that runs the task and a scanner for expiring count
 * cards. Register joins the two, and Bind starts the manager and adds its stop to the exit steps.
 * The scanner draws on four other areas, and through the notification service it has a place to
 * publish what it finds.
 */
#include "app/wire_reminder.h"

#include "app/wire_core.h"
#include "app/wire_host.h"
#include "app/wire_members.h"
#include "app/wire_notification.h"
#include "app/wire_times_cards.h"
#include "controller/events.h"
#include "infra/reminder/reminder_manager.h"
#include "service/reminder/times_card_expiring_scanner.h"
#include "service/settings/settings_appliers.h"

namespace tellam::app {

Result<std::shared_ptr<infra::reminder::Manager>> ReminderArea::Manager() {
    return manager_.Get(c_.TraceLog(), "reminder.New", [this]() -> Result<std::shared_ptr<infra::reminder::Manager>> {
        auto log = TL_TRY(c_.Area<CoreArea>().Logger());
        // Events raised before the windows exist go nowhere, as nobody could hear them.
        auto events = c_.Area<HostArea>().Events();
        // The callback owns a copy of the events pointer, taken when the manager is built, and
        // tests it at each call, so the manager also works without a receiver.
        return infra::reminder::NewManager(log, c_.Clock(), [events] {
            if (events) events->Emit("notification-changed", true);
        });
    });
}

Result<std::shared_ptr<service::TimesCardExpiringScanner>> ReminderArea::TimesCardScanner() {
    return timesCard_.Get(c_.TraceLog(), "NewTimesCardExpiringScanner",
                          [this]() -> Result<std::shared_ptr<service::TimesCardExpiringScanner>> {
                              // One after the other, so the build order is the same on every compiler.
                              auto publisher = TL_TRY(c_.Area<NotificationArea>().Service());
                              auto cards = TL_TRY(c_.Area<TimesCardsArea>().CardRepository());
                              auto bills = TL_TRY(c_.Area<MembersArea>().BillRepository());
                              auto cfg = TL_TRY(c_.Area<CoreArea>().Config());
                              return service::NewTimesCardExpiringScanner(publisher, cards, bills, cfg, c_.Clock());
                          });
}

Status ReminderArea::Register() {
    // The scanner comes first: if one of its parts fails, the call ends before anything is
    // registered with the manager.
    auto scanner = TL_TRY(TimesCardScanner());
    TL_TRY(Manager())->Register(scanner);
    return Ok();
}

Status ReminderArea::Bind() {
    auto manager = TL_TRY(Manager());
    manager->Bind();
    // Added only once the task is bound, so the exit has no stop step for a task that was never
    // started. The step shares ownership of the manager, which keeps it alive until it is stopped.
    c_.RegisterStop("reminder task", [manager] { manager->Stop(); });
    return Ok();
}

}  // namespace tellam::app
