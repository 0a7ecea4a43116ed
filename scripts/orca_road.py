#!/usr/bin/python3
"""Drives the app through the accessibility bus as a blind member would, while
Orca speaks into a file: explore by touch (the pointer over a node, Orca's
mouse review), the reader's double-tap (the node's first action) and typing
into the field the reader put the focus on. Between the steps it writes a
"## step" line into the spoken file, so the transcript reads by step."""
import json, os, ssl, subprocess, sys, time, urllib.request

import pyatspi

LANG = sys.argv[1]
LOG = open(sys.argv[2], "w")
SPOKEN = os.environ["ZARNEL_ROAD_SPOKEN"]
STEPS = os.environ["ZARNEL_ROAD_STEPS"]
PORT = os.environ["ZARNEL_ROAD_PORT"]


def log(*a):
    print(*a, file=LOG, flush=True)


def step(title):
    with open(SPOKEN, "a") as f:
        f.write("## %s\n" % title)
    # When the step began, in the clock of Orca's debug log, so that what
    # Orca said can be read by step (scripts/orca_road_session).
    now = time.time()
    with open(STEPS, "a") as f:
        f.write("%s.%06d|%s\n" % (time.strftime("%H:%M:%S", time.localtime(now)),
                                   int(now % 1 * 1e6), title))
    log("##", title)


def settle(s=1.2):
    time.sleep(s)


def app():
    for _ in range(200):
        desk = pyatspi.Registry.getDesktop(0)
        for a in desk:
            if a and a.name and "zarnel" in a.name.lower():
                return a
        time.sleep(0.1)
    raise SystemExit("the app is not on the accessibility bus")


def nodes(root, showing_only=True):
    out = []

    def visit(n, depth):
        if n is None or depth > 60:
            return
        st = n.getState()
        if showing_only and not st.contains(pyatspi.STATE_SHOWING):
            return
        out.append(n)
        for i in range(n.childCount):
            visit(n.getChildAtIndex(i), depth + 1)

    visit(root, 0)
    return out


def window():
    a = app()
    return a.getChildAtIndex(0)


def describe(n):
    st = n.getState()
    flags = [s for s, v in (("checked", pyatspi.STATE_CHECKED), ("selected", pyatspi.STATE_SELECTED),
                            ("expanded", pyatspi.STATE_EXPANDED), ("focused", pyatspi.STATE_FOCUSED))
             if st.contains(v)]
    return "%s [%s] %s" % (n.getRoleName(), n.name, " ".join(flags))


def find(name=None, role=None, contains=None, timeout=15.0, showing=True):
    end = time.time() + timeout
    while time.time() < end:
        for n in nodes(window(), showing):
            if role is not None and n.getRole() != role:
                continue
            if name is not None and n.name != name:
                continue
            if contains is not None and contains not in (n.name or ""):
                continue
            return n
        time.sleep(0.2)
    raise SystemExit("not found: name=%r role=%r contains=%r" % (name, role, contains))


def centre(n):
    e = n.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return e.x + e.width // 2, e.y + e.height // 2


def touch(n, wait=1.3):
    """Explore by touch: the finger (pointer) on the node; the reader says it."""
    x, y = centre(n)
    subprocess.run(["xdotool", "mousemove", str(x), str(y)], check=True)
    log("touch", describe(n))
    settle(wait)


def touchable(n):
    if n.childCount > 0 and n.getRole() not in (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_CHECK_BOX):
        return False
    return bool(n.name) or n.getRole() in (pyatspi.ROLE_ENTRY, pyatspi.ROLE_PASSWORD_TEXT)


def page_pane():
    """The page that scrolls: the node offering the reader's "Scroll Down"."""
    for n in nodes(window()):
        try:
            act = n.queryAction()
        except NotImplementedError:
            continue
        names = [act.getName(i) for i in range(act.nActions)]
        if "Scroll Down" in names:
            return n, names.index("Scroll Down")
    return None, -1


def explore(scroll=True):
    """Every node on screen, in reading order, touched one after another; then
    the page is scrolled a screen at a time (the reader's scroll action) and
    what came into view is touched, to the end of the page."""
    touched = set()
    for screen in range(5):
        fresh = [n for n in nodes(window()) if touchable(n) and n not in touched]
        for n in fresh:
            touched.add(n)
            # Below the first screen, the reader's next item: Orca keeps what
            # it read of a node while it was out of view, and Qt's bridge
            # cannot tell it that a push button is visible again.
            (touch if screen == 0 else reach)(n)
        pane, action = page_pane() if scroll else (None, -1)
        if pane is None:
            return
        before = [(n.name, centre(n)) for n in nodes(window()) if touchable(n)]
        log("scroll down", describe(pane))
        pane.queryAction().doAction(action)
        settle(1.0)
        if [(n.name, centre(n)) for n in nodes(window()) if touchable(n)] == before:
            return


def double_tap(n, wait=2.0):
    log("double-tap", describe(n))
    n.queryAction().doAction(0)
    settle(wait)


def type_into(n, text):
    """The reader puts the focus in the field; the member enters the text."""
    log("type into", describe(n))
    n.queryComponent().grabFocus()
    settle(0.8)
    n.queryEditableText().setTextContents(text)
    settle(0.8)


def control(path, body):
    ctx = ssl.create_default_context()
    ctx.check_hostname = False
    ctx.verify_mode = ssl.CERT_NONE
    req = urllib.request.Request("https://127.0.0.1:%s%s" % (PORT, path),
                                 data=json.dumps(body).encode(),
                                 headers={"Content-Type": "application/json"})
    return json.loads(urllib.request.urlopen(req, context=ctx).read() or b"{}")


def dump():
    for n in nodes(window(), False):
        log("  ", describe(n), "showing" if n.getState().contains(pyatspi.STATE_SHOWING) else "")


def load_table():
    """English to Chinese, from the app's own translation table."""
    import re
    here = os.path.dirname(os.path.abspath(__file__))
    table = {}
    pat = re.compile(r'^\s*\{"((?:[^"\\]|\\.)*)", "((?:[^"\\]|\\.)*)", "((?:[^"\\]|\\.)*)"\},')
    with open(os.path.join(here, "..", "app", "i18n", "table.cpp"), encoding="utf-8") as f:
        for line in f:
            m = pat.match(line)
            if m:
                table.setdefault(m.group(2).replace("\\n", "\n"), m.group(3).replace("\\n", "\n"))
    return table


TABLE = load_table()


def T(en):
    return TABLE.get(en, en) if LANG == "zh" else en


def find_all(role=None, starts=None):
    out = []
    for n in nodes(window(), False):
        if role is not None and n.getRole() != role:
            continue
        if starts is not None and not (n.name or "").startswith(starts):
            continue
        out.append(n)
    return out


def reach(n, wait=1.3):
    """The reader's next item: it is put on the node, which scrolls into view."""
    log("reach", describe(n))
    n.queryComponent().grabFocus()
    settle(wait)


def button(en, timeout=15.0):
    name = T(en)
    end = time.time() + timeout
    while time.time() < end:
        for n in nodes(window(), False):
            if n.getRole() in (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_PAGE_TAB,
                               pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_RADIO_BUTTON) and (
                    n.name == name or (n.name or "").startswith(name + ", ")):
                return n
        time.sleep(0.2)
    raise SystemExit("no button %r" % name)


def entries():
    return [n for n in nodes(window(), False)
            if n.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_ENTRY)]


def go_and_tap(en, wait=3.0):
    b = button(en)
    if not b.getState().contains(pyatspi.STATE_SHOWING):
        reach(b)
    double_tap(b, wait)


def main():
    control("/control/announce", {"title": T("Maintenance tonight") if LANG == "en" else "今晚维护",
                                  "text": "Orders pause from 02:00 to 03:00 (UTC)." if LANG == "en"
                                  else "02:00 至 03:00（UTC）暂停接单。"})
    settle(6)  # Orca starts and meets the app
    step("sign-in page")
    explore()
    step("the language sheet")
    double_tap(button(T("English") if LANG == "en" else "中文"), 2.5)
    explore(scroll=False)
    double_tap(find(name="English" if LANG == "en" else "中文", role=pyatspi.ROLE_RADIO_BUTTON), 2.5)
    step("a wrong password")
    type_into(find(role=pyatspi.ROLE_TEXT), "demo@zarnel.test")
    type_into(find(role=pyatspi.ROLE_PASSWORD_TEXT), "Wrong1234")
    double_tap(button("Log in"), 3)
    step("signed in, the announcement")
    type_into(find(role=pyatspi.ROLE_PASSWORD_TEXT), "Demo1234")
    double_tap(button("Log in"), 4)
    explore()
    step("close the announcement")
    double_tap(button("OK"), 2.5)
    step("home")
    explore()
    step("take an order")
    double_tap(button("Buy"), 3)
    explore()
    double_tap(button("Take order"), 4)
    step("the order page")
    explore()
    step("pay and confirm")
    hash_field = entries()[-1]
    reach(hash_field)
    type_into(hash_field, "0x" + "5f2b" * 16)
    go_and_tap("I have sent it, confirm", 5)
    explore()
    step("the history")
    double_tap(button("Orders"), 3)
    explore()
    step("the ledger")
    double_tap(button("Home"), 3)
    go_and_tap("Transaction details", 3)
    explore()
    step("add a wallet with its PIN")
    double_tap(button("Profile"), 3)
    go_and_tap("My wallets", 3)
    explore()
    go_and_tap("Add wallet", 3)
    explore()
    fields = entries()
    type_into(fields[0], "My Nagad" if LANG == "en" else "我的 Nagad")
    type_into(fields[1], "01712345678")
    type_into(fields[2], "1234")
    go_and_tap("Save", 4)
    explore()
    step("the profile and its settings")
    double_tap(button("Profile"), 3)
    explore()
    step("a complaint and its answer")
    double_tap(button("Profile"), 3)
    go_and_tap("Customer service", 3)
    go_and_tap("My complaints", 3)
    explore()
    cards = [n for n in nodes(window()) if n.getRole() == pyatspi.ROLE_PUSH_BUTTON
             and ("Done" in (n.name or "") or T("New reply") in (n.name or ""))]
    double_tap(cards[0] if cards else find_all(pyatspi.ROLE_PUSH_BUTTON)[-1], 3)
    explore()
    step("an FAQ item")
    double_tap(button("Profile"), 3)
    go_and_tap("FAQ", 3)
    explore()
    heads = [n for n in nodes(window()) if n.getState().contains(pyatspi.STATE_EXPANDABLE)]
    if heads:
        double_tap(heads[0], 2.5)
        answers = [n for n in nodes(window()) if n.getRole() == pyatspi.ROLE_LABEL
                   and n.parent == heads[0].parent]
        for a in answers:
            touch(a)
        touch(heads[0])
    step("a notification")
    double_tap(button("Profile"), 3)
    go_and_tap("Notifications", 3)
    explore()
    step("end")


main()
