#pragma once

#include <QCoroTask>

#include <cstdint>
#include <optional>
#include <string>

namespace pole::screens {

class ScreenContext;

// One record deleted after a confirmation, with its media; the home screen
// then shows the neighbour. The current record, when it was the one deleted,
// becomes the newest Draft or the neighbour.
QCoro::Task<void> deleteRecord(ScreenContext& context, std::int64_t id, std::string uuid, std::string poleNumber,
                               std::optional<std::int64_t> neighbour);

// Every record with its drawings and photographs, after a confirmation; the
// screen the user came from is shown again. A refusal leaves everything as it was.
QCoro::Task<void> clearAllRecords(ScreenContext& context);

}  // namespace pole::screens
