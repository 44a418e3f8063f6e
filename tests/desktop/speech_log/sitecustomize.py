"""Loaded by the screen reader's Python when this folder is on PYTHONPATH: every text it
hands to the speech server is also appended, one utterance a line, to $SPEECH_LOG."""
import html
import os
import re
import time

_log = os.environ.get("SPEECH_LOG")
_stacks = os.environ.get("SPEECH_LOG_STACKS")

if _stacks:
    # SIGUSR1 writes every thread's stack there: where a silent reader waits.
    import faulthandler
    import signal

    faulthandler.register(signal.SIGUSR1, file=open(_stacks, "a"), all_threads=True)

if _log:
    try:
        import speechd

        def _plain(text):
            # The reader sends SSML; the listener hears the text between the tags.
            text = re.sub(r"<[^>]*>", "", str(text))
            return " ".join(html.unescape(text).split())

        def _record(kind, text):
            with open(_log, "a", encoding="utf-8") as f:
                f.write(f"{time.monotonic():.3f} {kind} {_plain(text)}\n")

        def _wrap(name, kind):
            original = getattr(speechd.SSIPClient, name)

            def wrapper(self, text, *args, **kwargs):
                _record(kind, text)
                return original(self, text, *args, **kwargs)

            setattr(speechd.SSIPClient, name, wrapper)

        _wrap("speak", "SPEAK")
        _wrap("char", "CHAR")
        _wrap("key", "KEY")
        _cancel = speechd.SSIPClient.cancel

        def _cancelled(self, *args, **kwargs):
            _record("CANCEL", "")
            return _cancel(self, *args, **kwargs)

        speechd.SSIPClient.cancel = _cancelled
    except Exception as e:  # never stop the reader itself
        with open(_log, "a", encoding="utf-8") as f:
            f.write(f"0 ERROR speech log not installed: {e}\n")
