"""What support sees. A W4 window waits in the notification area (--background) while its server
answers 404; then the server answers, and the page sets a cookie and goes on to an address with a
query. The log in the user's state folder holds the failure with its reason, the retries and the
recovery, with times; `tolvane --diagnose` beside the running copy prints that copy's report with
the window in the notification area, and neither the log nor the report holds the cookie or the
query. Then the program is killed (SIGKILL): the next start logs it and the report says so."""

import re
import signal
import subprocess
import sys
import time

from e2e_desktop import W4_ADDRESS, Failure, Program, TestServer, in_office_network, run, wait_for

COOKIE = "KEEPTHISSECRET"
QUERY = "ORDERSECRET"
PAGE = f"""<html><body>W4 首页
<script>location.replace("/W4/list.asp?order={QUERY}");</script></body></html>"""
ROUTES = {
    "/W4/": {"body": PAGE, "content_type": "text/html; charset=utf-8",
             "set_cookie": f"session={COOKIE}; Path=/"},
    "/W4/list.asp": {"body": "<html><body>W4 列表</body></html>",
                     "content_type": "text/html; charset=utf-8"},
}
LINE = re.compile(r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} [+-]\d{4} (debug|info|warning|critical|fatal) "
                  r"tolvane\.[a-z]+: ")


def log_lines(program):
    path = program.folder / "home" / ".local" / "state" / "Kelvra" / "Tolvane" / "tolvane.log"
    return path.read_text(encoding="utf-8").splitlines() if path.exists() else []


def logged(program, pattern):
    return next((line for line in log_lines(program) if re.search(pattern, line)), None)


def wait_logged(program, what, pattern, timeout):
    """The first log line that matches `pattern`, once there is one; the log in the failure."""
    try:
        return wait_for(what, lambda: logged(program, pattern), timeout=timeout)
    except Failure as failure:
        raise Failure(f"{failure}; the log:\n" + "\n".join(log_lines(program)[-40:])) from None


def diagnose(program):
    result = subprocess.run([str(program.executable), "--diagnose"], env=program.env, capture_output=True,
                            text=True, timeout=30)
    if result.returncode != 0:
        raise Failure(f"--diagnose ended with {result.returncode}: {result.stderr}")
    return result.stdout


def support_sees_what_happened(desktop, program_path, cleanup):
    system = TestServer(2000, {})  # every address answers 404
    cleanup(system)
    program = Program(desktop, program_path, W4_ADDRESS, arguments=["--background"],
                      config_files={"Kelvra/Tolvane/notification-area.txt": b"W4\r\n"})
    cleanup(program)
    wait_logged(program, "the start-up's failure", r"tolvane\.startup: W4: .*failed \(status\), status 404", 40)
    wait_logged(program, "two failed retries", r"tolvane\.recovery: retry 2 failed: W4: .*status 404", 40)
    system.set(ROUTES)
    wait_logged(program, "the recovery", r"tolvane\.recovery: retry \d+ passed, the system is back: W4: ", 60)
    wait_for("the page that the address with a query shows", lambda: any(target.startswith("/W4/list.asp?order=") for target in system.requests()), timeout=30)

    lines = log_lines(program)
    for line in lines:
        if not LINE.match(line):
            raise Failure(f"a log line without its time, level and area: {line!r}")
    text = "\n".join(lines)
    for expected in (r"tolvane\.program: start: Tolvane \d", r"tolvane\.proxy: proxy: ",
                     r"tolvane\.recovery: W4: waiting for the system \(start-up check failed\)",
                     r"retry 1 failed: W4: file \S+ip-W4\.txt, 127\.0\.0\.1 \(http://127\.0\.0\.1:2000/W4/\): failed \(status\), status 404, \d+ ms; next in \d+ s"):
        if not re.search(expected, text):
            raise Failure(f"the log lacks {expected!r}:\n{text}")

    # A second copy asks the running one for its report, and opens no window.
    report = diagnose(program)
    for expected in ("来源：正在运行的程序", "[系统 W4 商务通]", "地址：127.0.0.1", "解析为：http://127.0.0.1:2000/W4/",
                     "结果：系统可用", "等待系统：否", "窗口：在通知区域中，页面 http://127.0.0.1:2000/W4/list.asp，渲染进程内存 ",
                     "通知区域：", "[日志的最后 200 行]", "retry 1 failed: W4"):
        if expected not in report:
            raise Failure(f"the report lacks {expected!r}:\n{report}")
    if "上次运行意外结束" in report:
        raise Failure("a first run reported as following an abnormal end")
    for secret in (COOKIE, QUERY):
        if secret in report or secret in "\n".join(log_lines(program)):
            raise Failure(f"{secret} went into the report or the log")
    if not program.running():
        raise Failure("the running copy ended")

    # Killed: the next start says so, in the log and in the report.
    program.process.send_signal(signal.SIGKILL)
    program.process.wait(timeout=10)
    time.sleep(1)
    program.restart(["--background"])
    line = wait_logged(program, "the abnormal end", r"tolvane\.program: the last run ended abnormally at \d{4}-", 40)
    wait_for("the window back in the notification area", lambda: len(re.findall(r"W4: .*: found", "\n".join(log_lines(program)))) >= 2,
             timeout=40)
    report = diagnose(program)
    if not re.search(r"上次运行意外结束：\d{4}-\d\d-\d\d \d\d:\d\d:\d\d", report):
        raise Failure(f"the report does not say that the last run ended abnormally:\n{report}")
    print(line)


if __name__ == "__main__":
    in_office_network()
    sys.exit(run(support_sees_what_happened, sys.argv[1]))
