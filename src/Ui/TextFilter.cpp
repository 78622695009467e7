#include "Ui/TextFilter.h"

#include <QLineEdit>
#include <QValidator>

namespace pole::ui {
namespace {

class FilterValidator : public QValidator {
public:
    FilterValidator(std::function<bool(const QString&)> filter, QObject* parent)
        : QValidator(parent), filter_(std::move(filter)) {}

    State validate(QString& input, int&) const override { return filter_(input) ? Acceptable : Invalid; }

private:
    std::function<bool(const QString&)> filter_;
};

}  // namespace

void setBeforeChangeFilter(QLineEdit* box, std::function<bool(const QString&)> filter) {
    const QValidator* previous = box->validator();
    box->setValidator(filter ? new FilterValidator(std::move(filter), box) : nullptr);
    if (previous != nullptr && previous->parent() == box) {
        delete previous;
    }
}

}  // namespace pole::ui
