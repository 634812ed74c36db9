"""Card-payment host transactions through the poscomm library.

    from decimal import Decimal
    import poscomm

    client = poscomm.Client(poscomm.Settings("127.0.0.1", 7000, "1234567890", "12345678"))
    result = client.sale(poscomm.Card(number, 2030, 12, cvv2), Decimal("42.50"))
    if result.approved:
        print(result.auth_code, result.host_log_key)

The library is found through POSCOMM_LIBRARY, else the loader's search
(libposcomm.so.2 or libposcomm.so on Linux, poscomm.dll on Windows). Its keys
come from its own configuration (POSCOMM_CIPHER_PHRASE_24, ..., or its key file).
"""

from .client import Client
from .inputs import Amount, Card, Settings
from .results import Campaign, Result, ResultCode

__all__ = ["Amount", "Campaign", "Card", "Client", "Result", "ResultCode", "Settings"]
__version__ = "2.3.4"
