// The objects of a token as summaries in up to three groups (certificates
// with their key pair, certificates alone, key pairs alone), each under a
// header with its count; a group without items shows nothing. Reports the
// summary the user selects and shows a spinner while the page loads. All
// summaries share one parent, so one at most is selected.
#pragma once

#include "frontend/primitives/object_short_desc.h"

#include <QWidget>

#include <cstdint>
#include <vector>

class QVBoxLayout;

namespace Primitives {

class CircularWaiting;

class CertAndKeyList : public QWidget {
    Q_OBJECT
public:
    using Items = std::vector<ObjectShortDesc*>;

    // Takes the items over.
    CertAndKeyList(const Items& withKeys, const Items& certificates, const Items& keys, QWidget* parent = nullptr);

    // Replaces everything shown; the old summaries are deleted later.
    void setObjects(const Items& withKeys, const Items& certificates, const Items& keys);
    // The summaries shown now: certificates with keys, certificates, keys.
    Items items() const;

    void showLoading();
    void hideLoading();
    bool isLoading() const;

signals:
    // A summary was selected.
    void objectChoosen(std::uint64_t id, Primitives::ObjectShortDesc::ObjectType type);

private:
    void addGroup(const QString& title, const Items& groupItems);

    Items withKeys;
    Items certificates;
    Items keys;
    CircularWaiting* spinner;
    QWidget* content = nullptr;
    QVBoxLayout* mainLayout;
};

} // namespace Primitives
