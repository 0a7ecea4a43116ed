package app.zarnel;

import android.app.Activity;
import android.content.ActivityNotFoundException;
import android.content.Context;
import android.content.Intent;
import android.content.pm.PackageManager;
import android.net.Uri;

/**
 * What the app's native side asks of Android. The native side calls these by
 * name: each takes the app's context and texts, and answers a text, or null
 * where it failed or has nothing. Events go back through {@link #send}.
 */
public final class ZarnelSystem {
    private static final int PERMISSION_REQUEST = 0x5a52;
    // The native receiver of events; 0 while there is none.
    private static long receiver;

    private ZarnelSystem() {}

    private static native void deliver(long receiver, String event, String[] args);

    public static synchronized void listen(long handle) {
        receiver = handle;
    }

    // Under the lock that listen() takes, so that no event reaches a receiver
    // that has gone.
    static synchronized void send(String event, String[] args) {
        if (receiver != 0) deliver(receiver, event, args);
    }

    public static String startActivity(Context context, String action, String uri, String type,
                                       String flags) {
        Intent intent = new Intent(action);
        Uri data = Uri.parse(uri);
        if (type.isEmpty())
            intent.setData(data);
        else
            intent.setDataAndType(data, type);
        intent.addFlags(Integer.parseInt(flags));
        try {
            context.startActivity(intent);
            return "ok";
        } catch (ActivityNotFoundException | SecurityException e) {
            return null;
        }
    }

    // Whether the member has allowed this app to install apps.
    public static String canInstallPackages(Context context) {
        return context.getPackageManager().canRequestPackageInstalls() ? "yes" : "no";
    }

    public static String packageName(Context context) {
        return context.getPackageName();
    }

    public static String filesDir(Context context) {
        return context.getFilesDir().getAbsolutePath();
    }

    public static String permissionGranted(Context context, String permission) {
        return context.checkSelfPermission(permission) == PackageManager.PERMISSION_GRANTED ? "yes"
                                                                                           : "no";
    }

    // The system shows its own dialog; the app reads the answer again through
    // permissionGranted when it next needs it.
    public static String requestPermission(Context context, final String permission) {
        if (!(context instanceof Activity)) return null;
        final Activity activity = (Activity) context;
        activity.runOnUiThread(
            () -> activity.requestPermissions(new String[] {permission}, PERMISSION_REQUEST));
        return "ok";
    }

    public static String pushToken(Context context) {
        return PushLookup.token(context);
    }

    public static String sealToken(Context context, String token) {
        return TokenVault.seal(token);
    }

    public static String openToken(Context context, String sealed) {
        return TokenVault.open(sealed);
    }

    public static String insets(Context context) {
        return context instanceof Activity ? InsetsWatch.current((Activity) context) : null;
    }

    public static String watchInsets(Context context) {
        if (!(context instanceof Activity)) return null;
        InsetsWatch.start((Activity) context);
        return "ok";
    }
}
