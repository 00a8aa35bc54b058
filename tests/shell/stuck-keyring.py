#!/usr/bin/python3
"""Drives KELDRIX through its accessibility interface while its keyring does not answer (see
stuck-keyring-test.sh): the window shows, the user is told once that the keyring does not answer, a login
goes through, and the connect button of a service can be pressed and answers.

Exit code 0 when every step passed; 1 with the failing step's reason otherwise."""

import argparse
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "../../tools/walk"))
import walk  # noqa: E402  (the walk's accessibility helpers)
from walk import StepFailed, text, wait_for, is_showing  # noqa: E402


class StuckKeyring(walk.Walk):
    def steps(self):
        self.app = wait_for("KELDRIX on the accessibility bus", self.application, 60)
        self.window = wait_for("the main window", lambda: (w := self.main_window()) and is_showing(w) and w, 30)
        print("the window shows, the keyring stopped")

        notice = text("Popup_Keyring_Not_Answering").split("\n")[0]
        self.expect("the notice that the keyring does not answer", notice, None, 60, contains=True)
        self.confirm_popup(5)
        print("told: %s" % notice)

        user = self.expect("the login screen's ID field", text("ID"), ("text", "entry"), 60)
        password = self.expect("the password field", text("Password"), ("password text", "text", "entry"))
        walk.type_into(user, "demo")
        walk.type_into(password, "demo1234!")
        self.activate(self.expect("the login button", text("Login"), ("push button",)))
        wait_for("the login screen to close", lambda: not self.showing(text("ID"), ("text", "entry")), 30)
        print("logged in")

        self.activate(self.expect("the service S1 in the list", "S1", None, 30, contains=True))
        self.activate(self.expect("the detail's connect button", text("Do_Connect"), ("push button",)))
        # No tunnel host runs here: the connect ends in a popup with its reason, which the window shows.
        self.expect("the connect's answer (a popup)", text("OK"), ("push button",), 30)
        print("the connect button answered")
        # Told once: the notice does not come back.
        if self.showing(notice, None, contains=True):
            raise StepFailed("the keyring notice was shown again")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app-pid", type=int, required=True)
    args = parser.parse_args()
    args.shots, args.app_log, args.steps = "", None, ""
    try:
        StuckKeyring(args).steps()
    except StepFailed as error:
        print("FAIL: %s" % error)
        return 1
    print("StuckKeyringTest: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
