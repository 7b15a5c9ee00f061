#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include <QLineEdit>

// An IPv4 address edit: four dotted numbers 0-255 (AddressText); an address of four zero bytes
// shows as an empty edit, and an empty edit stands for 0.0.0.0 where no address is required.
class CIpAddressEdit : public QLineEdit
{
    Q_OBJECT

public:
    using Bytes = std::array<uint8_t, 4>;

    explicit CIpAddressEdit(QWidget* pParent = nullptr);

    void SetAddress(const Bytes& abyAddress);
    // The address shown; nothing when the text is no complete address.
    std::optional<Bytes> Address() const;

    static QString Format(const Bytes& abyAddress);
    static std::optional<Bytes> Parse(const QString& strText);
};
