// The pages' types of the timed services, the times cards, the reseller, the
// updater, printing, the voice, the database and the AI connector
// (controller::PageTypes).

#include "controller/page_types_parts.h"

#include "controller/about/about_records.h"
#include "controller/connector/connector_records.h"
#include "controller/database/database_records.h"
#include "controller/distribution/distribution_records.h"
#include "controller/print/print_records.h"
#include "controller/speech/speech_records.h"
#include "controller/timed/timed_service_records.h"
#include "controller/timed/timed_tables_records.h"
#include "controller/timescard/times_card_records.h"
#include "controller/timescard/times_card_template_records.h"
#include "infra/updater/state.h"
#include "infra/validator/typescript.h"
#include "service/receipt/receipt_events.h"
#include "service/timed/timed_service_records.h"
#include "service/timed/timed_tables_records.h"
#include "service/timescard/times_card_records.h"
#include "service/timescard/times_card_template_records.h"

namespace tellam::controller {

// The last of the three parts, so these records follow those of the accounts and the sales. The
// enumerations were registered in PageTypes before this runs. As in the other parts, each call
// instantiates the writer for one record, which is why a new line here also needs the header that
// defines the record.
void AddServiceTypes(infra::validator::TypeScriptTypes& ts) {
    // TimedService
    ts.Answer<service::TimedServiceResponse>();
    ts.Answer<service::TimedServiceListResponse>();
    ts.Answer<service::TimedServiceSettlementListResponse>();
    ts.Answer<service::TimedServiceIntervalResponse>();
    ts.Answer<service::TimedServiceDetailResponse>();
    ts.Request<service::TimedServiceListRequest>();
    ts.Request<service::TimedServiceOpenRequest>();
    // The controller defines this request while the two above come from the service, so the
    // headers of both layers are needed for one group.
    ts.Request<TimedServiceVoidRequest>();

    // TimedServiceTable and TimedServiceTemplate
    ts.Answer<service::TimedServiceTableResponse>();
    ts.Answer<service::TimedServiceTableListResponse>();
    ts.Request<service::TimedServiceTableListRequest>();
    // Tables have separate types for saving and updating, as the templates below do; a field meant
    // for both has to be added to both.
    ts.Request<TimedServiceTableSaveRequest>();
    ts.Request<TimedServiceTableUpdateRequest>();
    ts.Request<TimedServiceTableReorderRequest>();
    ts.Answer<service::TimedServiceTemplateResponse>();
    ts.Answer<service::TimedServiceTemplateListResponse>();
    ts.Request<service::TimedServiceTemplateListRequest>();
    ts.Request<service::TimedServiceTemplateSaveRequest>();
    ts.Request<service::TimedServiceTemplateUpdateRequest>();
    ts.Request<TimedServiceTemplateReorderRequest>();

    // TimesCard
    ts.Answer<service::TimesCardResponse>();
    ts.Answer<service::TimesCardListResponse>();
    ts.Answer<service::TimesCardUsabilityResponse>();
    ts.Answer<service::TimesCardPreviewExpireResponse>();
    ts.Request<service::TimesCardListRequest>();
    ts.Request<service::TimesCardOpenRequest>();
    ts.Request<TimesCardVoidRequest>();
    // The usability and the expiry preview each have a request here and an answer of their own
    // above, apart from the request that opens a card.
    ts.Request<TimesCardUsabilityRequest>();
    ts.Request<TimesCardPreviewExpireRequest>();

    // TimesCardTemplate
    ts.Answer<service::TimesCardTemplateResponse>();
    ts.Answer<service::TimesCardTemplateListResponse>();
    ts.Request<service::TimesCardTemplateListRequest>();
    ts.Request<service::TimesCardTemplateSaveRequest>();
    ts.Request<service::TimesCardTemplateUpdateRequest>();
    ts.Request<TimesCardTemplateReorderRequest>();
    ts.Request<TimesCardTemplateSetEnabledRequest>();

    // Distribution
    ts.Answer<DistributionInfoResponse>();

    // Updater, About
    ts.Answer<infra::updater::State>();
    ts.Answer<AboutResponse>();

    // Print: the settings are read and saved as one record.
    ts.Answer<PrintSettings>();
    ts.Answer<PrinterInfo>();
    ts.Request<PrintTestRequest>();
    ts.Request<ResolveOfflinePrintRequest>();
    // This record and the next come from the receipt events' header. Their lines put them in the
    // module whether or not a bound method's signature names them.
    ts.Answer<service::ReceiptPrintOffline>();
    ts.Answer<service::ReceiptPrintFailed>();
    // Speech
    ts.Answer<SpeechSettings>();
    ts.Answer<SpeechState>();
    // Database: backups and their folder.
    ts.Answer<DatabaseInfo>();
    ts.Answer<DatabaseBackupResult>();
    ts.Answer<DatabaseRestoreResult>();
    // Unlike the print settings, the automatic backup is saved through a request type of its own
    // and read as AutoBackupSettings.
    ts.Request<AutoBackupSaveRequest>();
    ts.Answer<AutoBackupSettings>();
    // Connector: the AI connector's settings and its skill.
    ts.Answer<ConnectorSettings>();
    // Saving again has its own type, so a new connector setting that the pages may change belongs
    // in this request as well as in the answer above.
    ts.Request<SaveConnectorSettingsRequest>();
    ts.Answer<ConnectorSkillResult>();
}

}  // namespace tellam::controller
