// poscomm for .NET: the library's fifteen exports as P/Invoke declarations
// (NativeMethods) and a client with one method per transaction (PoscommClient).
//
// Windows: poscomm.dll is 32-bit, so the program must run as a 32-bit process
// (platform target x86). Linux (mono): DllImport("poscomm") finds libposcomm.so
// through the loader's search, or the target that Poscomm.dll.config maps it to.
using System;
using System.Collections.Generic;
using System.Collections.ObjectModel;
using System.Globalization;
using System.Runtime.InteropServices;
using System.Security.Cryptography;
using System.Text;

namespace Poscomm
{
    /// <summary>
    /// The library's result codes: the header's QEL_RESULT_ constants in .NET casing
    /// (QEL_RESULT_INVALID_CCNO is InvalidCcno). ExchangeCompleted (100): the exchange
    /// completed, approved or not.
    /// </summary>
    public enum ResultCode
    {
        NothingDone = 0,
        ExchangeCompleted = 100,
        AnswerLrcFailed = 103,
        NotEnciphered = 105,
        EnvelopeNotDeciphered = 106,
        NoConnection = 113,
        ReceiveFailed = 115,
        NotSentWhole = 120,
        NoAnswer = 121,
        InvalidCcno = 131,
        InvalidHostlogkey = 132,
        InvalidAuthcode = 133,
        MissingHostip = 134,
        InvalidPort = 135,
        InvalidAmount = 137,
        InvalidExpdate = 138,
        InvalidCvc = 139,
        InvalidInstnumber = 140,
        InvalidOwnip = 141,
        InvalidMid = 142,
        InvalidTid = 143,
        InvalidOrderid = 144,
        InvalidCurrency = 147,
        InvalidVersion = 148,
        InvalidVftcode = 156,
        InvalidKoicode = 157,
        BothPointOptions = 180,
        InvalidReqno = 181,
        InvalidVftkind = 182,
        InvalidTrancode = 184,
        InvalidPointtype = 185,
        InvalidExtpoint = 186,
        InvalidMultpoint = 187,
        UnknownKind = 188,
        AnswerNotParsed = 301,
        NotLaidOut = 401,
    }

    /// <summary>
    /// The header's minimum buffer sizes in bytes, terminator included. A StringBuilder of
    /// this capacity gives the library at least that many bytes.
    /// </summary>
    public static class BufferSizes
    {
        public const int ApprovedCode = 2;
        public const int CardResponseText = 101;     // card and point exports
        public const int InquiryResponseText = 2046; // VFT and KOI exports
        public const int ResponseCode = 5;
        public const int AuthCode = 7;
        public const int HostLogKey = 25;            // 19, or 25 for a 24-character order id
        public const int InstNumber = 3;
        public const int InstAmount = 13;
        public const int Point = 10;
        public const int PointTL = 13;
        public const int TPPoint = 10;
        public const int TPPointTL = 13;
        public const int Message = 121;
        public const int ExtReply = 11;
        public const int VftAmount = 13;
        public const int VftRate = 7;
        public const int VftDayCount = 5;
        public const int CampMessageCount = 4;
        public const int CampRecord = 121;

        /// <summary>The size of an output by its parameter name in the header.</summary>
        public static int Of(string name, bool inquiry)
        {
            switch (name)
            {
                case "ApprovedCode": return ApprovedCode;
                case "ResponseText": return inquiry ? InquiryResponseText : CardResponseText;
                case "ResponseCode": return ResponseCode;
                case "authcode": return AuthCode;
                case "hostlogkey": return HostLogKey;
                case "instnumber": case "InstNumber": return InstNumber;
                case "InstAmount": return InstAmount;
                case "Point": return Point;
                case "PointTL": return PointTL;
                case "TPPoint": return TPPoint;
                case "TPPointTL": return TPPointTL;
                case "extReply": return ExtReply;
                case "VFTAmount": return VftAmount;
                case "VFTRate": return VftRate;
                case "VFTDayCount": return VftDayCount;
                case "CampMessageCount": return CampMessageCount;
            }
            if (name.StartsWith("message", StringComparison.Ordinal)) return Message;
            if (name.StartsWith("CampRecord", StringComparison.Ordinal)) return CampRecord;
            throw new ArgumentException("not an output: " + name);
        }
    }

    /// <summary>The exports exactly as the header declares them.</summary>
    public static class NativeMethods
    {
        public const string Library = "poscomm";

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi,
                   ExactSpelling = true)]
        public static extern int Qel_CCTransaction(
            string ownip, string hostip, string port, string mid, string tid, string ccno,
            string expdate, string amount, string CurrencyCode, StringBuilder authcode,
            string trancode, string cvc, string instnumber, string orderid,
            StringBuilder ApprovedCode, StringBuilder ResponseText, StringBuilder ResponseCode,
            StringBuilder hostlogkey, string reqno, string multpoint, string extpoint,
            StringBuilder InstNumber, StringBuilder InstAmount, string ignored24, string ignored25,
            string ignored26, string ignored27, StringBuilder Point, StringBuilder PointTL,
            StringBuilder TPPoint, StringBuilder TPPointTL);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi,
                   ExactSpelling = true)]
        public static extern int Qel_CCTransaction_KOI(
            string ownip, string hostip, string port, string mid, string tid, string ccno,
            string expdate, string amount, string CurrencyCode, StringBuilder authcode,
            string trancode, string cvc, string instnumber, string orderid, string koicode,
            StringBuilder ApprovedCode, StringBuilder ResponseText, StringBuilder ResponseCode,
            StringBuilder hostlogkey, string reqno, string multpoint, string extpoint,
            StringBuilder InstNumber, StringBuilder InstAmount, StringBuilder message1,
            StringBuilder message2, StringBuilder message3, StringBuilder message4,
            StringBuilder Point, StringBuilder PointTL, StringBuilder TPPoint,
            StringBuilder TPPointTL);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi,
                   ExactSpelling = true)]
        public static extern int Qel_CCExTransaction(
            string ownip, string hostip, string port, string mid, string tid, string trancode,
            string ccno, string expdate, string extField, string cvc, string amount,
            string CurrencyCode, StringBuilder authcode, StringBuilder hostlogkey,
            string instnumber, string orderid, string multpoint, string extpoint,
            StringBuilder ApprovedCode, StringBuilder ResponseText, StringBuilder ResponseCode,
            StringBuilder InstNumber, StringBuilder InstAmount, StringBuilder Point,
            StringBuilder PointTL, StringBuilder TPPoint, StringBuilder TPPointTL,
            string ignored28, string ignored29, string ignored30, string ignored31);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi,
                   ExactSpelling = true)]
        public static extern int Qel_CCExTransaction_KOI(
            string ownip, string hostip, string port, string mid, string tid, string ccno,
            string expdate, string amount, string CurrencyCode, StringBuilder authcode,
            string trancode, string cvc, string instnumber, string orderid, string koicode,
            StringBuilder ApprovedCode, StringBuilder ResponseText, StringBuilder ResponseCode,
            StringBuilder hostlogkey, string reqno, string multpoint, string extpoint,
            StringBuilder InstNumber, StringBuilder InstAmount, StringBuilder extReply,
            StringBuilder message1, StringBuilder message2, StringBuilder message3,
            StringBuilder message4, StringBuilder Point, StringBuilder PointTL,
            StringBuilder TPPoint, StringBuilder TPPointTL, string ignored34, string ignored35,
            string ignored36, string ignored37, string ignored38);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi,
                   ExactSpelling = true)]
        public static extern int Qel_CCReturn(
            string ownip, string hostip, string port, string mid, string tid, string reqno,
            StringBuilder authcode, StringBuilder hostlogkey, string amount,
            StringBuilder ApprovedCode, StringBuilder ResponseText, StringBuilder ResponseCode,
            StringBuilder InstNumber, StringBuilder InstAmount, StringBuilder Point,
            StringBuilder PointTL, StringBuilder TPPoint, StringBuilder TPPointTL);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi,
                   ExactSpelling = true)]
        public static extern int Qel_CCReversal(
            string ownip, string hostip, string port, string mid, string tid, string reqno,
            StringBuilder hostlogkey, string trancode, StringBuilder ApprovedCode,
            StringBuilder ResponseText, StringBuilder ResponseCode);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi,
                   ExactSpelling = true)]
        public static extern int Qel_Reversal2(
            string ownip, string hostip, string port, string mid, string tid, string reqno,
            StringBuilder hostlogkey, string trancode, StringBuilder ApprovedCode,
            StringBuilder ResponseText, StringBuilder ResponseCode);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi,
                   ExactSpelling = true)]
        public static extern int Qel_PointTransaction(
            string ownip, string hostip, string port, string mid, string tid, string pointtype,
            string ccno, string expdate, string amount, string CurrencyCode, string orderid,
            StringBuilder ApprovedCode, StringBuilder ResponseText, StringBuilder ResponseCode,
            StringBuilder hostlogkey, string reqno, StringBuilder Point, StringBuilder PointTL,
            StringBuilder TPPoint, StringBuilder TPPointTL);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi,
                   ExactSpelling = true)]
        public static extern int Qel_PointReturn(
            string ownip, string hostip, string port, string mid, string tid, string reqno,
            StringBuilder hostlogkey, string amount, string CurrencyCode, StringBuilder ApprovedCode,
            StringBuilder ResponseText, StringBuilder ResponseCode, StringBuilder Point,
            StringBuilder PointTL, StringBuilder TPPoint, StringBuilder TPPointTL);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi,
                   ExactSpelling = true)]
        public static extern int Qel_PointReversal(
            string ownip, string hostip, string port, string mid, string tid, string pointtype,
            string reqno, string ignored8, StringBuilder ApprovedCode, StringBuilder ResponseText,
            StringBuilder ResponseCode, StringBuilder hostlogkey, StringBuilder Point,
            StringBuilder PointTL);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi,
                   ExactSpelling = true)]
        public static extern int Qel_Reversal3(
            string ownip, string hostip, string port, string mid, string tid, string pointtype,
            string reqno, string ignored8, StringBuilder ApprovedCode, StringBuilder ResponseText,
            StringBuilder ResponseCode, StringBuilder hostlogkey, StringBuilder Point,
            StringBuilder PointTL);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi,
                   ExactSpelling = true)]
        public static extern int Qel_Return(
            string p1, string p2, string p3, string p4, string p5, string p6, string p7, string p8,
            string p9, string p10, string p11, string p12, string p13, string p14, string p15,
            string p16);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi,
                   ExactSpelling = true)]
        public static extern int Qel_VFTTransaction_KOI(
            string hostip, string ownip, string port, string mid, string tid, string vftkind,
            string ccno, string expdate, string cvc, string extField, string vftcode,
            string amount, string CurrencyCode, StringBuilder instnumber, string orderid,
            string koicode, StringBuilder hostlogkey, StringBuilder authcode,
            StringBuilder ApprovedCode, StringBuilder InstNumber, StringBuilder InstAmount,
            StringBuilder Point, StringBuilder PointTL, StringBuilder TPPoint,
            StringBuilder TPPointTL, StringBuilder VFTAmount, StringBuilder VFTRate,
            StringBuilder VFTDayCount, StringBuilder ResponseCode, StringBuilder ResponseText);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi,
                   ExactSpelling = true)]
        public static extern int Qel_VFTTransaction(
            string hostip, string ownip, string port, string mid, string tid, string vftkind,
            string ccno, string expdate, string cvc, string extField, string vftcode,
            string amount, string CurrencyCode, StringBuilder instnumber, string orderid,
            StringBuilder hostlogkey, StringBuilder authcode, StringBuilder ApprovedCode,
            StringBuilder InstNumber, StringBuilder InstAmount, StringBuilder Point,
            StringBuilder PointTL, StringBuilder TPPoint, StringBuilder TPPointTL,
            StringBuilder VFTAmount, StringBuilder VFTRate, StringBuilder VFTDayCount,
            StringBuilder ResponseCode, StringBuilder ResponseText);

        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi,
                   ExactSpelling = true)]
        public static extern int Qel_KOIInquiryTransaction(
            string hostip, string ownip, string port, string mid, string tid, string ccno,
            StringBuilder ApprovedCode, StringBuilder CampMessageCount, StringBuilder CampRecord1,
            StringBuilder CampRecord2, StringBuilder CampRecord3, StringBuilder CampRecord4,
            StringBuilder CampRecord5, StringBuilder CampRecord6, StringBuilder CampRecord7,
            StringBuilder CampRecord8, StringBuilder CampRecord9, StringBuilder CampRecord10,
            StringBuilder ResponseCode, StringBuilder ResponseText);
    }

    /// <summary>
    /// The exports that take card data, with the card number, expiry and CVV2 in byte arrays: the
    /// marshaller pins an array and passes it as it is, so the client can zero it after the call
    /// (a string would be copied to a native buffer that is freed unwiped).
    /// </summary>
    internal static class CardDataMethods
    {
        [DllImport(NativeMethods.Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi,
                   ExactSpelling = true)]
        internal static extern int Qel_CCExTransaction_KOI(
            string ownip, string hostip, string port, string mid, string tid, byte[] ccno,
            byte[] expdate, string amount, string CurrencyCode, StringBuilder authcode,
            string trancode, byte[] cvc, string instnumber, string orderid, string koicode,
            StringBuilder ApprovedCode, StringBuilder ResponseText, StringBuilder ResponseCode,
            StringBuilder hostlogkey, string reqno, string multpoint, string extpoint,
            StringBuilder InstNumber, StringBuilder InstAmount, StringBuilder extReply,
            StringBuilder message1, StringBuilder message2, StringBuilder message3,
            StringBuilder message4, StringBuilder Point, StringBuilder PointTL,
            StringBuilder TPPoint, StringBuilder TPPointTL, string ignored34, string ignored35,
            string ignored36, string ignored37, string ignored38);

        [DllImport(NativeMethods.Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi,
                   ExactSpelling = true)]
        internal static extern int Qel_PointTransaction(
            string ownip, string hostip, string port, string mid, string tid, string pointtype,
            byte[] ccno, byte[] expdate, string amount, string CurrencyCode, string orderid,
            StringBuilder ApprovedCode, StringBuilder ResponseText, StringBuilder ResponseCode,
            StringBuilder hostlogkey, string reqno, StringBuilder Point, StringBuilder PointTL,
            StringBuilder TPPoint, StringBuilder TPPointTL);

        [DllImport(NativeMethods.Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi,
                   ExactSpelling = true)]
        internal static extern int Qel_VFTTransaction_KOI(
            string hostip, string ownip, string port, string mid, string tid, string vftkind,
            byte[] ccno, byte[] expdate, byte[] cvc, string extField, string vftcode,
            string amount, string CurrencyCode, StringBuilder instnumber, string orderid,
            string koicode, StringBuilder hostlogkey, StringBuilder authcode,
            StringBuilder ApprovedCode, StringBuilder InstNumber, StringBuilder InstAmount,
            StringBuilder Point, StringBuilder PointTL, StringBuilder TPPoint,
            StringBuilder TPPointTL, StringBuilder VFTAmount, StringBuilder VFTRate,
            StringBuilder VFTDayCount, StringBuilder ResponseCode, StringBuilder ResponseText);

        [DllImport(NativeMethods.Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi,
                   ExactSpelling = true)]
        internal static extern int Qel_KOIInquiryTransaction(
            string hostip, string ownip, string port, string mid, string tid, byte[] ccno,
            StringBuilder ApprovedCode, StringBuilder CampMessageCount, StringBuilder CampRecord1,
            StringBuilder CampRecord2, StringBuilder CampRecord3, StringBuilder CampRecord4,
            StringBuilder CampRecord5, StringBuilder CampRecord6, StringBuilder CampRecord7,
            StringBuilder CampRecord8, StringBuilder CampRecord9, StringBuilder CampRecord10,
            StringBuilder ResponseCode, StringBuilder ResponseText);
    }

    /// <summary>Where the host is and who the terminal is.</summary>
    public sealed class PoscommSettings
    {
        public PoscommSettings(string host, int port, string merchant, string terminal,
                               string keyText = "127.0.0.1")
        {
            if (port <= 0 || port > 65535) throw new ArgumentOutOfRangeException("port");
            Host = Required(host, "host");
            Port = port;
            Merchant = Required(merchant, "merchant");
            Terminal = Required(terminal, "terminal");
            KeyText = Required(keyText, "keyText");
        }

        public string Host { get; private set; }
        public int Port { get; private set; }
        public string Merchant { get; private set; }
        public string Terminal { get; private set; }
        /// <summary>The terminal's dotted address (plain mode) or a comma-separated key list (envelope).</summary>
        public string KeyText { get; private set; }

        public override string ToString()
        {
            return string.Format("{0}:{1} merchant {2} terminal {3}", Host, Port, Merchant, Terminal);
        }

        internal static string Required(string value, string name)
        {
            if (value == null) throw new ArgumentNullException(name);
            if (value.IndexOf('\0') >= 0) throw new ArgumentException("holds a zero character", name);
            return value;
        }
    }

    /// <summary>A card as the till read it; ToString shows the number masked and never the CVV2.</summary>
    public sealed class Card
    {
        /// <param name="expiryYear">2000 to 2099 (or 0 to 99)</param>
        /// <param name="expiryMonth">1 to 12</param>
        /// <param name="cvv2">3 digits, or null for a card without one (sent as "XXX")</param>
        public Card(string number, int expiryYear, int expiryMonth, string cvv2 = null)
        {
            Number = PoscommSettings.Required(number, "number");
            if (!((expiryYear >= 0 && expiryYear <= 99) || (expiryYear >= 2000 && expiryYear <= 2099)))
                throw new ArgumentOutOfRangeException("expiryYear");
            if (expiryMonth < 1 || expiryMonth > 12) throw new ArgumentOutOfRangeException("expiryMonth");
            ExpiryYear = expiryYear;
            ExpiryMonth = expiryMonth;
            Cvv2 = cvv2 == null ? null : PoscommSettings.Required(cvv2, "cvv2");
        }

        public string Number { get; private set; }
        public int ExpiryYear { get; private set; }
        public int ExpiryMonth { get; private set; }
        public string Cvv2 { get; private set; }

        /// <summary>The expiry as the library takes it: YYMM, as the card's track data carries it.</summary>
        public string ExpDate
        {
            get { return (ExpiryYear % 100).ToString("00") + ExpiryMonth.ToString("00"); }
        }

        internal string Cvc { get { return Cvv2 ?? "XXX"; } }

        /// <summary>First and last four digits.</summary>
        public string Masked
        {
            get
            {
                string n = Number;
                return n.Length >= 12 ? n.Substring(0, 4) + new string('*', n.Length - 8) + n.Substring(n.Length - 4)
                                      : new string('*', n.Length);
            }
        }

        public override string ToString() { return "Card " + Masked; }
    }

    /// <summary>One KOI campaign: its one-character code and its text.</summary>
    public sealed class Campaign
    {
        public Campaign(string code, string text) { Code = code; Text = text; }
        public string Code { get; private set; }
        public string Text { get; private set; }
    }

    /// <summary>What one transaction returned. Fields holds every output as the library wrote it.</summary>
    public sealed class TransactionResult
    {
        internal TransactionResult(int code, IDictionary<string, string> fields)
        {
            RawCode = code;
            Fields = new ReadOnlyDictionary<string, string>(fields);
            var messages = new List<string>();
            for (int k = 1; k <= 4; ++k)
                if (fields.ContainsKey("message" + k)) messages.Add(Get("message" + k));
            Messages = messages.Exists(m => m.Length > 0) ? messages.AsReadOnly() : new List<string>().AsReadOnly();
            var campaigns = new List<Campaign>();
            for (int k = 1; k <= 10; ++k)
            {
                string record;
                if (fields.TryGetValue("CampRecord" + k, out record) && record.Length > 0)
                    campaigns.Add(new Campaign(record.Substring(0, 1), record.Substring(1).TrimEnd()));
            }
            Campaigns = campaigns.AsReadOnly();
        }

        public int RawCode { get; private set; }
        /// <summary>The code as a ResultCode (a code this binding does not know stays only in RawCode).</summary>
        public ResultCode Code { get { return (ResultCode)RawCode; } }
        public bool Completed { get { return RawCode == (int)ResultCode.ExchangeCompleted; } }
        /// <summary>Approved ("1"), or approved with a message to the cardholder ("2").</summary>
        public bool Approved { get { return Completed && (ApprovedCode == "1" || ApprovedCode == "2"); } }
        public bool Declined { get { return Completed && !Approved; } }

        public string ApprovedCode { get { return Get("ApprovedCode"); } }
        public string ResponseCode { get { return Get("ResponseCode"); } }
        public string ResponseText { get { return Get("ResponseText"); } }
        public string AuthCode { get { return Get("authcode"); } }
        public string HostLogKey { get { return Get("hostlogkey"); } }
        public int? Instalments { get { return (int?)Number("InstNumber"); } }
        public long? InstalmentAmount { get { return Number("InstAmount"); } }
        public long? Points { get { return Number("Point"); } }
        public long? PointsAmount { get { return Number("PointTL"); } }
        public long? TotalPoints { get { return Number("TPPoint"); } }
        public long? TotalPointsAmount { get { return Number("TPPointTL"); } }
        public string ExtReply { get { return Get("extReply"); } }
        public long? VftAmount { get { return Number("VFTAmount"); } }
        public int? VftRate { get { return (int?)Number("VFTRate"); } }
        public int? VftDayCount { get { return (int?)Number("VFTDayCount"); } }
        public IReadOnlyList<string> Messages { get; private set; }
        public IReadOnlyList<Campaign> Campaigns { get; private set; }
        public IReadOnlyDictionary<string, string> Fields { get; private set; }

        public override string ToString()
        {
            return string.Format("{0} ({1}) approved {2} {3} {4}", Code, RawCode, ApprovedCode, ResponseCode, ResponseText);
        }

        private string Get(string name)
        {
            string value;
            return Fields.TryGetValue(name, out value) ? value.Trim() : "";
        }

        private long? Number(string name)
        {
            string text = Get(name);
            long value;
            if (text.Length == 0 || !long.TryParse(text, NumberStyles.None, CultureInfo.InvariantCulture, out value))
                return null;
            return value;
        }
    }

    /// <summary>
    /// One method per host transaction, each one library call. A client keeps no state between
    /// calls and may be used from many threads at once. Declines, failed input checks of the
    /// library and network faults come back as results; a value that cannot be sent at all
    /// (null, out of range) throws before anything is sent.
    /// </summary>
    public sealed class PoscommClient
    {
        private const string Authorisation = "0", CaptureCode = "1", ReturnCode = "2", SaleCode = "5";
        private const string VftSaleKind = "0", VftReversalKind = "1", VftPartReturnKind = "2", VftInquiryKind = "3";

        private readonly PoscommSettings settings;

        public PoscommClient(PoscommSettings settings)
        {
            if (settings == null) throw new ArgumentNullException("settings");
            this.settings = settings;
        }

        private string Own { get { return settings.KeyText; } }
        private string Host { get { return settings.Host; } }
        private string Port { get { return settings.Port.ToString(CultureInfo.InvariantCulture); } }
        private string Mid { get { return settings.Merchant; } }
        private string Tid { get { return settings.Terminal; } }

        // --- card transactions ---------------------------------------------------------------

        public TransactionResult Authorise(Card card, decimal amount, string orderId = null, int instalments = 0,
                                           string currency = "TL", int? koiCode = null)
        {
            return CardTransaction(Authorisation, card, amount, orderId, instalments, currency, koiCode);
        }

        public TransactionResult Sale(Card card, decimal amount, string orderId = null, int instalments = 0,
                                      string currency = "TL", int? koiCode = null)
        {
            return CardTransaction(SaleCode, card, amount, orderId, instalments, currency, koiCode);
        }

        public TransactionResult Capture(string hostLogKey, string authCode, decimal amount, int instalments = 0,
                                         string currency = "TL")
        {
            using (var none = new CardData("", "", ""))
                return CardExchange(CaptureCode, none, AmountText(amount), currency, authCode, hostLogKey,
                                    instalments, "", null);
        }

        /// <summary>Returns (refunds) an amount of an earlier sale or capture.</summary>
        public TransactionResult Refund(string hostLogKey, string authCode, decimal amount)
        {
            var c = new Call(false);
            int code = NativeMethods.Qel_CCReturn(Own, Host, Port, Mid, Tid, NewReqno(), c.InOut("authcode", authCode),
                c.InOut("hostlogkey", hostLogKey), AmountText(amount), c.Out("ApprovedCode"), c.Out("ResponseText"),
                c.Out("ResponseCode"), c.Out("InstNumber"), c.Out("InstAmount"), c.Out("Point"), c.Out("PointTL"),
                c.Out("TPPoint"), c.Out("TPPointTL"));
            return c.Result(code);
        }

        /// <summary>Reverses an authorisation, named by its host log key or its 24-character order id.</summary>
        public TransactionResult ReverseAuthorisation(string reference) { return Reverse(reference, Authorisation); }
        public TransactionResult ReverseSale(string reference) { return Reverse(reference, SaleCode); }
        public TransactionResult ReverseCapture(string reference) { return Reverse(reference, CaptureCode); }
        public TransactionResult ReverseRefund(string reference) { return Reverse(reference, ReturnCode); }

        // --- loyalty points ------------------------------------------------------------------

        /// <summary>Pays an amount with the card's points (one point is one minor unit).</summary>
        public TransactionResult PointUsage(Card card, decimal amount, string orderId = null, string currency = "TL")
        {
            Checked(card);
            return PointTransaction("PNTU", card, AmountText(amount), currency, orderId ?? NewOrderId());
        }

        public TransactionResult PointInquiry(Card card)
        {
            Checked(card);
            return PointTransaction("PNTI", card, "", "", "");
        }

        public TransactionResult PointReturn(string hostLogKey, decimal amount, string currency = "TL")
        {
            var c = new Call(false);
            int code = NativeMethods.Qel_PointReturn(Own, Host, Port, Mid, Tid, NewReqno(),
                c.InOut("hostlogkey", PoscommSettings.Required(hostLogKey, "hostLogKey")), AmountText(amount), currency,
                c.Out("ApprovedCode"), c.Out("ResponseText"), c.Out("ResponseCode"), c.Out("Point"), c.Out("PointTL"),
                c.Out("TPPoint"), c.Out("TPPointTL"));
            return c.Result(code);
        }

        public TransactionResult PointReversal(string reference)
        {
            var c = new Call(false);
            int code = NativeMethods.Qel_PointReversal(Own, Host, Port, Mid, Tid, "PNTV", NewReqno(), "",
                c.Out("ApprovedCode"), c.Out("ResponseText"), c.Out("ResponseCode"),
                c.InOut("hostlogkey", PoscommSettings.Required(reference, "reference")), c.Out("Point"),
                c.Out("PointTL"));
            return c.Result(code);
        }

        // --- campaigns and instalment plans --------------------------------------------------

        /// <summary>
        /// The campaigns that apply to a card (TransactionResult.Campaigns). This inquiry reports a card
        /// number that is not 16 digits as InvalidReqno (181), and its own sequence number as InvalidTid (143).
        /// </summary>
        public TransactionResult KoiInquiry(string cardNumber)
        {
            var c = new Call(true);
            using (var card = new CardData(PoscommSettings.Required(cardNumber, "cardNumber"), "", ""))
            {
                int code = CardDataMethods.Qel_KOIInquiryTransaction(Host, Own, Port, Mid, Tid, card.Number,
                    c.Out("ApprovedCode"), c.Out("CampMessageCount"), c.Out("CampRecord1"), c.Out("CampRecord2"),
                    c.Out("CampRecord3"), c.Out("CampRecord4"), c.Out("CampRecord5"), c.Out("CampRecord6"),
                    c.Out("CampRecord7"), c.Out("CampRecord8"), c.Out("CampRecord9"), c.Out("CampRecord10"),
                    c.Out("ResponseCode"), c.Out("ResponseText"));
                return c.Result(code);
            }
        }

        /// <summary>What the VFT plan gives for an amount in a number of instalments.</summary>
        public TransactionResult VftInquiry(string cardNumber, string planCode, decimal amount, int instalments)
        {
            using (var card = new CardData(PoscommSettings.Required(cardNumber, "cardNumber"), "", ""))
                return Vft(VftInquiryKind, card, "", planCode, AmountText(amount), "",
                           Figure(instalments, 2, "instalments"), "", "", "", "");
        }

        public TransactionResult VftSale(Card card, string planCode, decimal amount, int instalments,
                                         string orderId = null, string currency = "TL", int? koiCode = null,
                                         string extField = "")
        {
            Checked(card);
            using (var data = CardData.Of(card))
                return Vft(VftSaleKind, data, extField ?? "", planCode, AmountText(amount), currency,
                           Figure(instalments, 2, "instalments"), orderId ?? NewOrderId(), KoiText(koiCode), "", "");
        }

        /// <summary>Reverses a VFT sale or part return, by host log key and authorisation code, or by order id.</summary>
        public TransactionResult VftReversal(string reference, string authCode = "")
        {
            using (var none = new CardData("", "", ""))
                return Vft(VftReversalKind, none, "", "", "", "", "", "", "", reference, authCode);
        }

        /// <summary>Returns part of a VFT sale (null: what remains).</summary>
        public TransactionResult VftPartReturn(string hostLogKey, string authCode, decimal? amount = null)
        {
            using (var none = new CardData("", "", ""))
                return Vft(VftPartReturnKind, none, "", "", amount.HasValue ? AmountText(amount.Value) : "", "", "",
                           "", "", hostLogKey, authCode);
        }

        // --- the calls -----------------------------------------------------------------------

        private TransactionResult CardTransaction(string trancode, Card card, decimal amount, string orderId,
                                                  int instalments, string currency, int? koiCode)
        {
            Checked(card);
            using (var data = CardData.Of(card))
                return CardExchange(trancode, data, AmountText(amount), currency, "", "", instalments,
                                    orderId ?? NewOrderId(), koiCode);
        }

        private TransactionResult CardExchange(string trancode, CardData card, string amount, string currency,
                                               string authCode, string hostLogKey, int instalments, string orderId,
                                               int? koiCode)
        {
            var c = new Call(false);
            int code = CardDataMethods.Qel_CCExTransaction_KOI(Own, Host, Port, Mid, Tid, card.Number, card.ExpDate,
                amount, Plain(currency, "currency"), c.InOut("authcode", authCode), trancode, card.Cvc,
                Figure(instalments, 2, "instalments"), Plain(orderId, "orderId"),
                KoiText(koiCode), c.Out("ApprovedCode"), c.Out("ResponseText"), c.Out("ResponseCode"),
                c.InOut("hostlogkey", hostLogKey), NewReqno(), "00", "000000", c.Out("InstNumber"),
                c.Out("InstAmount"), c.Out("extReply"), c.Ask("message1"), c.Ask("message2"), c.Ask("message3"),
                c.Ask("message4"), c.Out("Point"), c.Out("PointTL"), c.Out("TPPoint"), c.Out("TPPointTL"),
                "", "", "", "", "");
            return c.Result(code);
        }

        private TransactionResult Reverse(string reference, string trancode)
        {
            var c = new Call(false);
            int code = NativeMethods.Qel_CCReversal(Own, Host, Port, Mid, Tid, NewReqno(),
                c.InOut("hostlogkey", PoscommSettings.Required(reference, "reference")), trancode, c.Out("ApprovedCode"),
                c.Out("ResponseText"), c.Out("ResponseCode"));
            return c.Result(code);
        }

        private TransactionResult PointTransaction(string pointtype, Card card, string amount, string currency,
                                                   string orderId)
        {
            var c = new Call(false);
            using (var data = CardData.Of(card))
            {
                int code = CardDataMethods.Qel_PointTransaction(Own, Host, Port, Mid, Tid, pointtype, data.Number,
                    data.ExpDate, amount, Plain(currency, "currency"), Plain(orderId, "orderId"),
                    c.Out("ApprovedCode"), c.Out("ResponseText"),
                    c.Out("ResponseCode"), c.InOut("hostlogkey", ""), NewReqno(), c.Out("Point"), c.Out("PointTL"),
                    c.Out("TPPoint"), c.Out("TPPointTL"));
                return c.Result(code);
            }
        }

        private TransactionResult Vft(string kind, CardData card, string extField, string planCode, string amount,
                                      string currency, string instnumber, string orderId, string koiCode,
                                      string hostLogKey, string authCode)
        {
            var c = new Call(true);
            int code = CardDataMethods.Qel_VFTTransaction_KOI(Host, Own, Port, Mid, Tid, kind, card.Number,
                card.ExpDate, card.Cvc,
                Plain(extField, "extField"), PoscommSettings.Required(planCode, "planCode"), amount,
                Plain(currency, "currency"), c.InOut("instnumber", instnumber), Plain(orderId, "orderId"), koiCode,
                c.InOut("hostlogkey", hostLogKey),
                c.InOut("authcode", authCode), c.Out("ApprovedCode"), c.Out("InstNumber"), c.Out("InstAmount"),
                c.Out("Point"), c.Out("PointTL"), c.Out("TPPoint"), c.Out("TPPointTL"), c.Out("VFTAmount"),
                c.Out("VFTRate"), c.Out("VFTDayCount"), c.Out("ResponseCode"), c.Out("ResponseText"));
            return c.Result(code);
        }

        private static void Checked(Card card)
        {
            if (card == null) throw new ArgumentNullException("card");
        }

        // A text for the library (null is empty): a zero character would end
        // it early there, so it is refused here as every other bad input is.
        private static string Plain(string value, string name)
        {
            if (value != null && value.IndexOf('\0') >= 0) throw new ArgumentException("holds a zero character", name);
            return value ?? "";
        }

        // The largest amount whose minor units fit the library's 12 digits.
        private const decimal LargestAmount = 9999999999.99m;

        /// <summary>An amount in major units as the library's digits in minor units.</summary>
        public static string AmountText(decimal amount)
        {
            if (amount < 0) throw new ArgumentOutOfRangeException("amount", "must be zero or more");
            // Checked before the product, which overflows for the largest decimals.
            if (amount > LargestAmount) throw new ArgumentOutOfRangeException("amount", "more than 12 digits in minor units");
            decimal minor = amount * 100;
            if (minor != decimal.Truncate(minor)) throw new ArgumentException("has more than two decimals", "amount");
            string text = minor.ToString("0", CultureInfo.InvariantCulture);
            if (text.Length > 12) throw new ArgumentOutOfRangeException("amount", "more than 12 digits in minor units");
            return text;
        }

        private static string Figure(int value, int digits, string name)
        {
            if (value < 0 || value >= (int)Math.Pow(10, digits)) throw new ArgumentOutOfRangeException(name);
            return value.ToString(new string('0', digits), CultureInfo.InvariantCulture);
        }

        private static string KoiText(int? koiCode)
        {
            if (!koiCode.HasValue) return "";
            if (koiCode.Value <= 0) throw new ArgumentOutOfRangeException("koiCode", "must be a positive number");
            return koiCode.Value.ToString(CultureInfo.InvariantCulture);
        }

        private static int Draw(int bound)
        {
            var bytes = new byte[4];
            using (var random = RandomNumberGenerator.Create()) random.GetBytes(bytes);
            return (int)(BitConverter.ToUInt32(bytes, 0) % (uint)bound);
        }

        /// <summary>A request number from 001 to 999, which the host echoes.</summary>
        public static string NewReqno() { return (1 + Draw(999)).ToString("000", CultureInfo.InvariantCulture); }

        /// <summary>A new 24-character order identifier.</summary>
        public static string NewOrderId()
        {
            const string alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
            var id = new StringBuilder("NET", 24);
            while (id.Length < 24) id.Append(alphabet[Draw(alphabet.Length)]);
            return id.ToString();
        }

        /// <summary>A card's texts for one call, in arrays that are zeroed when it is disposed.</summary>
        private sealed class CardData : IDisposable
        {
            public CardData(string number, string expdate, string cvc)
            {
                Number = Text(number);
                ExpDate = Text(expdate);
                Cvc = Text(cvc);
            }

            public byte[] Number { get; private set; }
            public byte[] ExpDate { get; private set; }
            public byte[] Cvc { get; private set; }

            public static CardData Of(Card card) { return new CardData(card.Number, card.ExpDate, card.Cvc); }

            public void Dispose()
            {
                Array.Clear(Number, 0, Number.Length);
                Array.Clear(ExpDate, 0, ExpDate.Length);
                Array.Clear(Cvc, 0, Cvc.Length);
            }

            // A zero-terminated text in the code page that CharSet.Ansi uses.
            private static byte[] Text(string text)
            {
                var bytes = new byte[Encoding.Default.GetByteCount(text) + 1];
                Encoding.Default.GetBytes(text, 0, text.Length, bytes, 0);
                return bytes;
            }
        }

        /// <summary>One call's output buffers, sized from BufferSizes, read back into a result.</summary>
        private sealed class Call
        {
            private readonly bool inquiry;
            private readonly Dictionary<string, StringBuilder> outputs = new Dictionary<string, StringBuilder>();
            private readonly HashSet<string> asked = new HashSet<string>();

            public Call(bool inquiry) { this.inquiry = inquiry; }

            public StringBuilder Out(string name) { return InOut(name, ""); }

            public StringBuilder InOut(string name, string value)
            {
                int size = BufferSizes.Of(name, inquiry);
                value = Plain(value, name);
                if (value.Length >= size) throw new ArgumentException("longer than " + (size - 1) + " characters", name);
                var buffer = new StringBuilder(value, size);
                outputs[name] = buffer;
                return buffer;
            }

            // An optional output that the library writes only when its first byte is not zero.
            public StringBuilder Ask(string name)
            {
                asked.Add(name);
                return InOut(name, " ");
            }

            public TransactionResult Result(int code)
            {
                var fields = new Dictionary<string, string>();
                foreach (var output in outputs)
                {
                    string text = output.Value.ToString();
                    fields[output.Key] = asked.Contains(output.Key) && text == " " ? "" : text;
                    output.Value.Length = 0;
                }
                return new TransactionResult(code, fields);
            }
        }
    }
}
