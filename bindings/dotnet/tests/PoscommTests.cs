// The .NET binding against a real poshost on 127.0.0.1: the same cases as the
// Python tests. Prints "N passed, M failed" and exits non-zero on a failure.
// Usage: mono PoscommTests.exe PATH-OF-POSHOST
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.Linq;
using System.Net;
using System.Net.Sockets;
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
            return r.Code == ResultCode.Ok && r.Approved && r.ApprovedCode == "1" && r.AuthCode.Length == 6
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
            return r.Code == ResultCode.Ok && r.Declined && r.ApprovedCode == "0" && r.ResponseCode == "0051"
                && r.ResponseText.Contains("INSUFFICIENT FUNDS") && r.AuthCode == "" && WithinWidths(r, false);
        });
        Check("a sale is reversed once", () =>
        {
            var sale = client.Sale(CardOf(Approved), 20m);
            var first = client.ReverseSale(sale.HostLogKey);
            var again = client.ReverseSale(sale.HostLogKey);
            return sale.Approved && first.Code == ResultCode.Ok && first.Approved && again.Code == ResultCode.Ok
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
            return r.Code == ResultCode.InvalidCardNumber && r.RawCode == 131 && !r.Approved;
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
            && Throws<ArgumentOutOfRangeException>(() => client.Sale(CardOf(Approved), 1m, instalments: 100))
            && Throws<ArgumentNullException>(() => client.Sale(null, 1m))
            && Throws<ArgumentOutOfRangeException>(() => new Card(Approved, 2030, 13))
            && Throws<ArgumentOutOfRangeException>(() => new Card(Approved, 1999, 12))
            && Throws<ArgumentException>(() => client.Capture("1234567890123456789012345", "ABC123", 1m))
            && Throws<ArgumentOutOfRangeException>(() => new PoscommSettings("127.0.0.1", 70000, Merchant, Terminal)));
        Check("the card's texts", () =>
            new Card(Approved, 2030, 12).ExpDate == "3012" && new Card(Approved, 7, 1).ExpDate == "0701"
            && CardOf(Approved).ToString() == "Card 4938********0018"
            && PoscommClient.AmountText(42.50m) == "4250" && PoscommClient.NewOrderId().Length == 24);
    }
}
