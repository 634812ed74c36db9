// The .NET binding against a real poshost on 127.0.0.1: the same cases as the
// Python tests. Prints "N passed, M failed" and exits non-zero on a failure.
// Usage: mono PoscommTests.exe PATH-OF-POSHOST
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.Linq;
using System.Net;
using System.Net.Sockets;
using System.Text;
using Poscomm;

internal static class PoscommTests
{
    private const string Merchant = "1234567890", Terminal = "12345678";
    private const string Approved = "4938410000000018", Declined51 = "4938410000000513";
    private const string ThreeCampaigns = "4938410000003004", NoCampaign = "4938410000000026";

    // The fake library keys that poshost shares in the tests.
    private static readonly string[,] TestKeys = {
        { "POSCOMM_CIPHER_PHRASE_24", "TESTPHRASE-24-CHARACTERS" },
        { "POSCOMM_CIPHER_PHRASE_12", "TESTPHRASE12" },
        { "POSCOMM_ENVELOPE_DEFAULT_KEY", "11,22,33,44,55,66,77,88" },
    };

    private const ResultCode Completed = ResultCode.ExchangeCompleted;

    private static int passed, failed;

    private static Card CardOf(string number) { return new Card(number, 2030, 12, "123"); }

    private static void Check(string name, Func<bool> holds)
    {
        bool ok;
        string why = "";
        try { ok = holds(); }
        catch (Exception error) { ok = false; why = " (" + error.GetType().Name + ": " + error.Message + ")"; }
        if (ok) ++passed; else ++failed;
        Console.WriteLine((ok ? "ok     " : "FAILED ") + name + why);
    }

    // No output is longer than its buffer leaves room for.
    private static bool WithinWidths(TransactionResult r, bool inquiry)
    {
        if (r.Fields.Count == 0) return false;
        foreach (var field in r.Fields)
            if (field.Value.Length >= BufferSizes.Of(field.Key, inquiry)) return false;
        return true;
    }

    private static StringBuilder Sized(int size) { return new StringBuilder(size); }

    private static int hostPort;  // the poshost of this run

    private static bool Throws<T>(Action action) where T : Exception
    {
        try { action(); } catch (T) { return true; }
        return false;
    }

    private static int RefusedPort()
    {
        var probe = new TcpListener(IPAddress.Loopback, 0);
        probe.Start();
        int port = ((IPEndPoint)probe.LocalEndpoint).Port;
        probe.Stop();
        return port;
    }

    private static int Main(string[] args)
    {
        if (args.Length != 1)
        {
            Console.Error.WriteLine("usage: PoscommTests.exe POSHOST");
            return 2;
        }
        for (int k = 0; k < TestKeys.GetLength(0); ++k)
            Environment.SetEnvironmentVariable(TestKeys[k, 0], TestKeys[k, 1]);
        var start = new ProcessStartInfo(args[0], "--listen 127.0.0.1:0 --quiet")
        {
            UseShellExecute = false,
            RedirectStandardOutput = true,
        };
        using (var host = Process.Start(start))
        {
            try
            {
                string line = host.StandardOutput.ReadLine() ?? "";
                if (!line.StartsWith("listening on 127.0.0.1:", StringComparison.Ordinal))
                {
                    Console.Error.WriteLine("poshost said: " + line);
                    return 2;
                }
                int port = int.Parse(line.Substring(line.LastIndexOf(':') + 1));
                hostPort = port;
                Run(new PoscommClient(new PoscommSettings("127.0.0.1", port, Merchant, Terminal)));
            }
            finally
            {
                host.Kill();
                host.WaitForExit();
            }
        }
        Console.WriteLine(passed + " passed, " + failed + " failed");
        return failed == 0 ? 0 : 1;
    }

    private static void Run(PoscommClient client)
    {
        Check("approved sale", () =>
        {
            var r = client.Sale(CardOf(Approved), 15.00m);
            return r.Code == Completed && r.Approved && r.ApprovedCode == "1" && r.AuthCode.Length == 6
                && r.HostLogKey.Length == 18 && r.Points == 15 && r.TotalPoints == 50000 && WithinWidths(r, false);
        });
        Check("authorisation with campaign blocks", () =>
        {
            var r = client.Authorise(CardOf(ThreeCampaigns), 7.5m, instalments: 3);
            return r.Approved && r.Messages.Count == 4
                && r.Messages[0] == "WEEKEND OFFER: 3 EXTRA INSTALMENTS ON ELECTRONICS" && r.Messages[1] == ""
                && r.Messages[3] == "DOUBLE POINTS AT PARTNER FUEL STATIONS" && r.Instalments == 3
                && r.InstalmentAmount == 250 && WithinWidths(r, false);
        });
        Check("declined sale", () =>
        {
            var r = client.Sale(CardOf(Declined51), 15m);
            return r.Code == Completed && r.Declined && r.ApprovedCode == "0" && r.ResponseCode == "0051"
                && r.ResponseText.Contains("INSUFFICIENT FUNDS") && r.AuthCode == "" && WithinWidths(r, false);
        });
        Check("a sale is reversed once", () =>
        {
            var sale = client.Sale(CardOf(Approved), 20m);
            var first = client.ReverseSale(sale.HostLogKey);
            var again = client.ReverseSale(sale.HostLogKey);
            return sale.Approved && first.Code == Completed && first.Approved && again.Code == Completed
                && again.Declined && again.ResponseCode == "0095" && WithinWidths(again, false);
        });
        Check("point inquiry", () =>
        {
            var r = client.PointInquiry(CardOf(Approved));
            return r.Approved && r.Points == 50000 && r.TotalPoints == 50000 && WithinWidths(r, false);
        });
        Check("KOI inquiry with campaigns", () =>
        {
            var r = client.KoiInquiry(ThreeCampaigns);
            return r.Approved && r.Campaigns.Count == 3 && r.Fields["CampMessageCount"] == "3"
                && r.Campaigns[0].Text.StartsWith("SUBAT KAMPANYASI: 3 EXTRA INSTALMENTS", StringComparison.Ordinal)
                && r.Campaigns.All(c => c.Code.Length == 1 && c.Text.Length > 0) && WithinWidths(r, true);
        });
        Check("KOI refusal", () =>
        {
            var r = client.KoiInquiry(NoCampaign);
            return r.Declined && r.Campaigns.Count == 0 && r.ResponseCode == "0088" && WithinWidths(r, true);
        });
        Check("VFT inquiry", () =>
        {
            var r = client.VftInquiry(Approved, "VF06", 1200m, 6);
            return r.Approved && r.Instalments == 6 && r.InstalmentAmount == 20300 && r.VftAmount == 121800
                && r.VftRate == 150 && r.VftDayCount == 45 && WithinWidths(r, true);
        });
        Check("card number check (131)", () =>
        {
            var r = client.Sale(new Card("4938", 2030, 12, "123"), 15m);
            return r.Code == ResultCode.InvalidCcno && r.RawCode == 131 && !r.Approved;
        });
        Check("refused port (113)", () =>
        {
            var lone = new PoscommClient(new PoscommSettings("127.0.0.1", RefusedPort(), Merchant, Terminal));
            var r = lone.Sale(CardOf(Approved), 15m);
            return r.Code == ResultCode.NoConnection && !r.Completed && !r.Approved;
        });
        Check("misuse throws before sending", () =>
            Throws<ArgumentException>(() => client.Sale(CardOf(Approved), 1.005m))
            && Throws<ArgumentOutOfRangeException>(() => client.Sale(CardOf(Approved), -1m))
            && Throws<ArgumentOutOfRangeException>(() => client.Sale(CardOf(Approved), 10000000000m))
            && Throws<ArgumentOutOfRangeException>(() => client.Sale(CardOf(Approved), decimal.MaxValue))
            && Throws<ArgumentOutOfRangeException>(() => client.PointUsage(CardOf(Approved), 7.9e27m))
            && Throws<ArgumentException>(() => client.Sale(CardOf(Approved), 1m, "ORDER\0HIDDEN-PART-OF-ID"))
            && Throws<ArgumentException>(() => client.PointUsage(CardOf(Approved), 1m, "ORDER\0ID"))
            && Throws<ArgumentException>(() => client.Sale(CardOf(Approved), 1m, currency: "T\0L"))
            && Throws<ArgumentException>(() => client.Capture("KEY\0", "ABC123", 1m))
            && Throws<ArgumentOutOfRangeException>(() => client.Sale(CardOf(Approved), 1m, instalments: 100))
            && Throws<ArgumentNullException>(() => client.Sale(null, 1m))
            && Throws<ArgumentOutOfRangeException>(() => new Card(Approved, 2030, 13))
            && Throws<ArgumentOutOfRangeException>(() => new Card(Approved, 1999, 12))
            && Throws<ArgumentException>(() => client.Capture("1234567890123456789012345", "ABC123", 1m))
            && Throws<ArgumentOutOfRangeException>(() => new PoscommSettings("127.0.0.1", 70000, Merchant, Terminal)));
        Check("authorise, capture, refund and their reversals", () =>
        {
            var auth = client.Authorise(CardOf(Approved), 30m);
            var capture = client.Capture(auth.HostLogKey, auth.AuthCode, 30m);
            var refund = client.Refund(capture.HostLogKey, capture.AuthCode, 10m);
            var tooMuch = client.Refund(capture.HostLogKey, capture.AuthCode, 20.01m);
            return auth.Approved && capture.Approved && capture.AuthCode == auth.AuthCode && refund.Approved
                && tooMuch.Declined && tooMuch.ResponseCode == "0013"
                && client.ReverseRefund(refund.HostLogKey).Approved
                && client.ReverseCapture(capture.HostLogKey).Approved
                && client.ReverseAuthorisation(auth.HostLogKey).Approved;
        });
        Check("points: usage, return, reversal", () =>
        {
            var card = new Card("4000000000000028", 2029, 6);
            var before = client.PointInquiry(card);
            var usage = client.PointUsage(card, 2.50m);
            var back = client.PointReturn(usage.HostLogKey, 1m);
            var second = client.PointUsage(card, 0.40m);
            var reversal = client.PointReversal(second.HostLogKey);
            var after = client.PointInquiry(card);
            return usage.Approved && usage.Points == 250 && usage.TotalPoints == before.TotalPoints - 250
                && back.Approved && second.Approved && reversal.Approved && reversal.Points == 40
                && after.TotalPoints == before.TotalPoints - 150;
        });
        Check("VFT: sale, part return, reversals", () =>
        {
            string order = PoscommClient.NewOrderId();
            var sale = client.VftSale(CardOf(Approved), "VF06", 1200m, 6, orderId: order);
            var part = client.VftPartReturn(sale.HostLogKey, sale.AuthCode, 200m);
            var refused = client.VftReversal(sale.HostLogKey, sale.AuthCode);
            return sale.Approved && sale.Instalments == 6 && sale.InstalmentAmount == 20300 && part.Approved
                && refused.Declined && client.VftReversal(part.HostLogKey, part.AuthCode).Approved
                && client.VftReversal(order).Approved && WithinWidths(sale, true);
        });
        Check("the exports the client does not use", () =>
        {
            string p = hostPort.ToString();
            var ok = new StringBuilder[4];
            for (int k = 0; k < ok.Length; ++k) ok[k] = new StringBuilder(BufferSizes.ApprovedCode);
            StringBuilder key1 = Sized(BufferSizes.HostLogKey), key2 = Sized(BufferSizes.HostLogKey);
            int sale1 = NativeMethods.Qel_CCTransaction("127.0.0.1", "127.0.0.1", p, Merchant, Terminal, Approved,
                "3012", "1500", "TL", Sized(BufferSizes.AuthCode), "5", "123", "00", PoscommClient.NewOrderId(),
                ok[0], Sized(BufferSizes.CardResponseText), Sized(BufferSizes.ResponseCode), key1, "001", "00",
                "000000", Sized(BufferSizes.InstNumber), Sized(BufferSizes.InstAmount), "", "", "", "",
                Sized(BufferSizes.Point), Sized(BufferSizes.PointTL), Sized(BufferSizes.TPPoint),
                Sized(BufferSizes.TPPointTL));
            int sale2 = NativeMethods.Qel_CCTransaction_KOI("127.0.0.1", "127.0.0.1", p, Merchant, Terminal,
                Approved, "3012", "1500", "TL", Sized(BufferSizes.AuthCode), "5", "123", "00",
                PoscommClient.NewOrderId(), "", ok[1], Sized(BufferSizes.CardResponseText),
                Sized(BufferSizes.ResponseCode), key2, "002", "00", "000000", Sized(BufferSizes.InstNumber),
                Sized(BufferSizes.InstAmount), Sized(BufferSizes.Message), Sized(BufferSizes.Message),
                Sized(BufferSizes.Message), Sized(BufferSizes.Message), Sized(BufferSizes.Point),
                Sized(BufferSizes.PointTL), Sized(BufferSizes.TPPoint), Sized(BufferSizes.TPPointTL));
            int sale3 = NativeMethods.Qel_CCExTransaction("127.0.0.1", "127.0.0.1", p, Merchant, Terminal, "5",
                Approved, "3012", "TILL-7", "123", "1500", "TL", Sized(BufferSizes.AuthCode),
                Sized(BufferSizes.HostLogKey), "00", PoscommClient.NewOrderId(), "00", "000000", ok[2],
                Sized(BufferSizes.CardResponseText), Sized(BufferSizes.ResponseCode), Sized(BufferSizes.InstNumber),
                Sized(BufferSizes.InstAmount), Sized(BufferSizes.Point), Sized(BufferSizes.PointTL),
                Sized(BufferSizes.TPPoint), Sized(BufferSizes.TPPointTL), "", "", "", "");
            var reversal = Sized(BufferSizes.ApprovedCode);
            int reversed = NativeMethods.Qel_Reversal2("127.0.0.1", "127.0.0.1", p, Merchant, Terminal, "003",
                key1, "5", reversal, Sized(BufferSizes.CardResponseText), Sized(BufferSizes.ResponseCode));
            var usage = client.PointUsage(CardOf(Approved), 0.10m);
            var pointReversal = Sized(BufferSizes.ApprovedCode);
            int pointReversed = NativeMethods.Qel_Reversal3("127.0.0.1", "127.0.0.1", p, Merchant, Terminal,
                "PNTV", "004", "", pointReversal, Sized(BufferSizes.CardResponseText),
                Sized(BufferSizes.ResponseCode), new StringBuilder(usage.HostLogKey, BufferSizes.HostLogKey),
                Sized(BufferSizes.Point), Sized(BufferSizes.PointTL));
            var plan = Sized(BufferSizes.VftAmount);
            int vft = NativeMethods.Qel_VFTTransaction("127.0.0.1", "127.0.0.1", p, Merchant, Terminal, "3", Approved,
                "", "", "", "VF12", "90000", "", new StringBuilder("03", BufferSizes.InstNumber), "",
                Sized(BufferSizes.HostLogKey), Sized(BufferSizes.AuthCode), ok[3], Sized(BufferSizes.InstNumber),
                Sized(BufferSizes.InstAmount), Sized(BufferSizes.Point), Sized(BufferSizes.PointTL),
                Sized(BufferSizes.TPPoint), Sized(BufferSizes.TPPointTL), plan, Sized(BufferSizes.VftRate),
                Sized(BufferSizes.VftDayCount), Sized(BufferSizes.ResponseCode), Sized(BufferSizes.InquiryResponseText));
            var quote = client.VftInquiry(Approved, "VF12", 900m, 3);
            int nothing = NativeMethods.Qel_Return("", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "");
            return sale1 == 100 && sale2 == 100 && sale3 == 100 && ok.All(b => b.ToString() == "1")
                && reversed == 100 && reversal.ToString() == "1" && pointReversed == 100
                && pointReversal.ToString() == "1" && vft == 100 && plan.ToString() == quote.Fields["VFTAmount"]
                && nothing == 0;
        });
        Check("the card's texts", () =>
            new Card(Approved, 2030, 12).ExpDate == "3012" && new Card(Approved, 7, 1).ExpDate == "0701"
            && CardOf(Approved).ToString() == "Card 4938********0018"
            && PoscommClient.AmountText(42.50m) == "4250" && PoscommClient.NewOrderId().Length == 24);
    }
}
