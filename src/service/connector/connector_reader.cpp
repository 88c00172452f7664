#include "service/connector/connector_reader.h"

#include <utility>

#include "service/member/member_service.h"

namespace tellam::service {

ConnectorReader::ConnectorReader(ConnectorServices s) : s_(std::move(s)) {}

Status ConnectorReader::EnsureMember(uint64_t id) const {
    if (id == 0) return Fail(infra::connector::ErrMemberNotFound);
    auto m = s_.members->GetByID(id);
    if (m) return Ok();
    if (m.error().Is(ErrMemberNotFound)) return Fail(infra::connector::ErrMemberNotFound);
    return Fail(std::move(m).error());
}

std::shared_ptr<ConnectorReader> NewConnectorReader(ConnectorServices s) {
    return std::make_shared<ConnectorReader>(std::move(s));
}

}  // namespace tellam::service
