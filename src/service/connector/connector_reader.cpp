/*
 * Builds the connector's reader and holds its member check: EnsureMember calls liveMember for the
 * failure alone and drops the member it read.
 */
#include "service/connector/connector_reader.h"

#include <utility>

#include "service/member/member_service.h"

namespace tellam::service {

ConnectorReader::ConnectorReader(ConnectorServices s, const base::Clock& clock) : s_(std::move(s)), clock_(clock) {}

Status ConnectorReader::EnsureMember(uint64_t id) const {
    TL_CHECK(liveMember(id));
    return Ok();
}

Result<model::Member> ConnectorReader::liveMember(uint64_t id) const {
    if (id == 0) return Fail(infra::connector::ErrMemberNotFound);
    auto m = s_.members->GetByID(id);
    if (m) return m;
    // The connector has its own not-found error, so the member service's one is translated; other
    // failures keep their cause.
    if (m.error().Is(ErrMemberNotFound)) return Fail(infra::connector::ErrMemberNotFound);
    return Fail(std::move(m).error());
}

std::shared_ptr<ConnectorReader> NewConnectorReader(ConnectorServices s, const base::Clock& clock) {
    return std::make_shared<ConnectorReader>(std::move(s), clock);
}

}  // namespace tellam::service
