"""Channels in zero-pole-gain form as `zorvante-show --tf --json` writes them:
{"gain": k, "zeros": [[re, im], ...], "poles": [[re, im], ...]}."""


def zpk_value(channel, s):
    """k (s - z1) ... / ((s - p1) ...) at the complex s, in double precision."""
    v = complex(channel["gain"])
    for re, im in channel["zeros"]:
        v *= s - complex(re, im)
    for re, im in channel["poles"]:
        v /= s - complex(re, im)
    return v
