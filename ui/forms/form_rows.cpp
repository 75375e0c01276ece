#include "ui/forms/form_rows.h"

#include <QLabel>

#include "rtl/base/assert.h"

namespace ui {

QFormLayout* FormRows(TControl& parent) {
  QWidget* client = parent.ClientWidget();
  if (client->layout() == nullptr) {
    auto* rows = new QFormLayout(client);
    rows->setContentsMargins(16, 16, 16, 16);
    rows->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    rows->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  }
  auto* rows = qobject_cast<QFormLayout*>(client->layout());
  ADL_ASSERT(rows != nullptr);
  return rows;
}

void AddFormRow(TControl& parent, TControl* caption, TControl& field) {
  QWidget* label = caption != nullptr ? caption->Widget() : nullptr;
  if (auto* text = qobject_cast<QLabel*>(label)) text->setBuddy(field.Widget());
  FormRows(parent)->addRow(label, field.Widget());
}

}  // namespace ui
