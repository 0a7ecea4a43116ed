package app.zarnel;

import android.app.Activity;
import android.graphics.Insets;
import android.graphics.Rect;
import android.os.Build;
import android.view.DisplayCutout;
import android.view.Gravity;
import android.view.View;
import android.view.ViewGroup;
import android.view.WindowInsets;
import android.view.WindowManager;
import android.widget.PopupWindow;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;

/**
 * Measures what covers the app's view, in physical pixels: the system bars
 * and the display's cut-outs along each edge, from the window's insets, and
 * the on-screen keyboard. The app's own window is not resized for the
 * keyboard (adjustNothing), so the keyboard is measured on a window of no
 * width that the system does resize for it. Sends "insets" with the view's
 * width and height, the left, top, right and bottom insets and the keyboard's
 * height whenever one of them changes.
 */
final class InsetsWatch {
    private static final long WAIT_MS = 250;
    private static boolean started;
    private static volatile String last;

    private final View content;
    private final View probeView;
    private final PopupWindow probe;

    private InsetsWatch(Activity activity) {
        content = activity.findViewById(android.R.id.content);
        probeView = new View(activity);
        probe = new PopupWindow(probeView, 0, ViewGroup.LayoutParams.MATCH_PARENT);
        probe.setSoftInputMode(WindowManager.LayoutParams.SOFT_INPUT_ADJUST_RESIZE);
        probe.setInputMethodMode(PopupWindow.INPUT_METHOD_NEEDED);
        content.getViewTreeObserver().addOnGlobalLayoutListener(this::measure);
        probeView.getViewTreeObserver().addOnGlobalLayoutListener(this::measure);
        content.post(this::showProbe);
    }

    static synchronized void start(final Activity activity) {
        if (started) return;
        started = true;
        activity.runOnUiThread(() -> new InsetsWatch(activity));
    }

    // The last measure; before the first, one taken on the interface thread,
    // waited for a moment at most.
    static String current(final Activity activity) {
        String known = last;
        if (known != null) return known;
        final String[] taken = new String[1];
        final CountDownLatch done = new CountDownLatch(1);
        activity.runOnUiThread(() -> {
            taken[0] = describe(activity.findViewById(android.R.id.content), null);
            done.countDown();
        });
        try {
            done.await(WAIT_MS, TimeUnit.MILLISECONDS);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
        return taken[0];
    }

    private void showProbe() {
        if (!probe.isShowing() && content.getWindowToken() != null)
            probe.showAtLocation(content, Gravity.NO_GRAVITY, 0, 0);
        measure();
    }

    private void measure() {
        String now = describe(content, probeView);
        if (now == null || now.equals(last)) return;
        last = now;
        ZarnelSystem.send("insets", now.split(" "));
    }

    // "width height left top right bottom keyboard", or null while the view
    // is not laid out.
    private static String describe(View view, View probe) {
        if (view == null || view.getWidth() <= 0 || view.getHeight() <= 0) return null;
        WindowInsets insets = view.getRootWindowInsets();
        if (insets == null) return null;
        Rect bars = bars(insets);
        View root = view.getRootView();
        int[] at = new int[2];
        view.getLocationInWindow(at);
        int w = view.getWidth(), h = view.getHeight();
        int left = Math.max(0, bars.left - at[0]);
        int top = Math.max(0, bars.top - at[1]);
        int right = Math.max(0, at[0] + w - (root.getWidth() - bars.right));
        int bottom = Math.max(0, at[1] + h - (root.getHeight() - bars.bottom));
        return w + " " + h + " " + left + " " + top + " " + right + " " + bottom + " "
            + keyboard(view, probe, bottom);
    }

    private static Rect bars(WindowInsets insets) {
        Rect r;
        if (Build.VERSION.SDK_INT >= Build.VERSION_CODES.R) {
            Insets i = insets.getInsets(WindowInsets.Type.systemBars());
            r = new Rect(i.left, i.top, i.right, i.bottom);
        } else {
            r = new Rect(insets.getSystemWindowInsetLeft(), insets.getSystemWindowInsetTop(),
                         insets.getSystemWindowInsetRight(), insets.getSystemWindowInsetBottom());
        }
        DisplayCutout cut = insets.getDisplayCutout();
        if (cut != null) {
            r.left = Math.max(r.left, cut.getSafeInsetLeft());
            r.top = Math.max(r.top, cut.getSafeInsetTop());
            r.right = Math.max(r.right, cut.getSafeInsetRight());
            r.bottom = Math.max(r.bottom, cut.getSafeInsetBottom());
        }
        return r;
    }

    // How far the keyboard reaches over the view beyond its bottom inset: the
    // probe's window ends where the keyboard begins.
    private static int keyboard(View view, View probe, int bottomInset) {
        if (probe == null || probe.getWindowToken() == null) return 0;
        Rect visible = new Rect();
        probe.getWindowVisibleDisplayFrame(visible);
        int[] on = new int[2];
        view.getLocationOnScreen(on);
        return Math.max(0, on[1] + view.getHeight() - visible.bottom - bottomInset);
    }
}
