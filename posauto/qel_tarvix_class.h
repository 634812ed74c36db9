#ifndef POSAUTO_QEL_TARVIX_CLASS_H
#define POSAUTO_QEL_TARVIX_CLASS_H

// QELTarvixClass: one object per point-of-sale session. It holds the host
// settings and the answer of its last transaction; each Do... method runs one
// host transaction through poscomm and returns poscomm's result code as text
// ("100": the exchange completed; see GetApprovedCode). The Get... accessors
// read the last answer field by field.
//
// Texts are single-byte texts. A method throws AutomationError (a
// std::runtime_error) only when it cannot run at all: poscomm or one of its
// exports is missing, or memory runs out. Declines, bad input and network
// faults are result codes. An object is used on one thread at a time;
// separate objects share nothing.

#include <any>
#include <array>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

#include "posauto/automation_error.h"
#include "posauto/posauto_export.h"

namespace poscomm {

struct MethodRow;

class POSAUTO_EXPORT QELTarvixClass {
  public:
    QELTarvixClass();

    std::string DoAuthTran(const std::string& ccno, const std::string& expdate,
                           const std::string& cvc, const std::string& orderid,
                           const std::string& amount, const std::string& CurrencyCode,
                           const std::string& instnumber, const std::string& multpoint = "00",
                           const std::string& extpoint = "000000");
    std::string DoSaleTran(const std::string& ccno, const std::string& expdate,
                           const std::string& cvc, const std::string& orderid,
                           const std::string& amount, const std::string& CurrencyCode,
                           const std::string& instnumber, const std::string& multpoint = "00",
                           const std::string& extpoint = "000000");
    std::string DoCaptTran(const std::string& hostlogkey, const std::string& authcode,
                           const std::string& amount, const std::string& CurrencyCode,
                           const std::string& instnumber, const std::string& multpoint = "00",
                           const std::string& extpoint = "000000");
    std::string DoAuthReverseTran(const std::string& hostlogkey, const std::string& authcode);
    std::string DoSaleReverseTran(const std::string& hostlogkey, const std::string& authcode);
    std::string DoCaptReverseTran(const std::string& hostlogkey, const std::string& authcode);
    std::string DoReturnTran(const std::string& hostlogkey, const std::string& authcode,
                             const std::string& amount, const std::string& CurrencyCode);
    std::string DoReturnReverseTran(const std::string& hostlogkey, const std::string& authcode);
    std::string DoPointUsageTran(const std::string& ccno, const std::string& expdate,
                                 const std::string& orderid, const std::string& amount,
                                 const std::string& CurrencyCode);
    std::string DoPointInquiryTran(const std::string& ccno, const std::string& expdate);
    std::string DoPointReverseTran(const std::string& hostlogkey);
    std::string DoVFTInquiry(const std::string& ccno, const std::string& amount,
                             const std::string& instnumber, const std::string& vftcode);
    std::string DoVFTSale(const std::string& ccno, const std::string& expdate,
                          const std::string& cvc, const std::string& orderid,
                          const std::string& amount, const std::string& CurrencyCode,
                          const std::string& instnumber, const std::string& vftcode);
    std::string DoVFTSaleReverse(const std::string& hostlogkey, const std::string& authcode);
    std::string DoKOIInquiryTran(const std::string& ccno);

    // Stored exactly as given; checking them is poscomm's job. Each gives an
    // empty std::any, as the server's members give an empty VARIANT.
    std::any SetHostIP(const std::string& hostip);
    std::any SetOwnIP(const std::string& ownip);
    std::any SetPort(const std::string& port);
    std::any SetMid(const std::string& mid);
    std::any SetTid(const std::string& tid);
    std::any SetKOICode(const std::string& koicode);

    std::string GetInstNumber() const;
    std::string GetInstAmount() const;
    std::string GetApprovedCode() const;
    std::string GetPoint() const;
    std::string GetPointTL() const;
    std::string GetTPPoint() const;
    std::string GetTPPointTL() const;
    std::string GetAuthcode() const;
    std::string GetHostlogkey() const;
    std::string GetVFTAmount() const;
    std::string GetVFTRate() const;
    std::string GetVFTDayCount() const;
    std::string GetCampMessageCount() const;
    // index 1 to 10; any other index gives an empty text. It is passed by
    // reference, in and out, as in the server's members, and never changed.
    std::string GetCampMessage(short& index) const;
    std::string GetCampCode(short& index) const;
    std::string GetResponseCode() const;
    std::string GetResponseText() const;

    // The settings, in declaration order.
    enum Setting { kHostIP, kOwnIP, kPort, kMid, kTid, kKOICode, kSettingCount };
    // The fixed-width answer fields, in declaration order; the four message
    // lines take the campaign texts of a card answer and have no accessor.
    enum Field {
        kApprovedCode,
        kInstNumber,
        kInstAmount,
        kAuthcode,
        kHostlogkey,
        kPoint,
        kPointTL,
        kTPPoint,
        kTPPointTL,
        kVFTAmount,
        kVFTRate,
        kVFTDayCount,
        kResponseText,
        kResponseCode,
        kCampMessageCount,
        kMessageLine1,
        kMessageLine2,
        kMessageLine3,
        kMessageLine4,
        kFieldCount
    };
    static constexpr int kCampaignCount = 10;

    // The transaction methods, one row each in the method table.
    enum class Method;

  private:
    using Texts = std::initializer_list<std::reference_wrapper<const std::string>>;

    // Runs the method's row with the method's arguments, in its declaration order.
    std::string Do(Method method, Texts arguments);
    void ClearAnswer();
    void StoreField(Field field, const std::string& value);
    std::string ReadField(Field field) const;
    std::string Run(const MethodRow& method, std::string* arguments);

    std::array<std::optional<std::string>, kSettingCount> settings_;
    std::array<std::string, kFieldCount> fields_;
    std::array<std::string, kCampaignCount> campMessage_;
    std::array<std::string, kCampaignCount> campCode_;
};

}  // namespace poscomm

#endif
